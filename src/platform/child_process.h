#pragma once
// A child process started with an argument vector and waited for by its owner.
//
// The child gets no shell, the parent's environment as it is at start, standard input, output and
// error on /dev/null (so a chatty child can never block on a full pipe), no other inherited
// descriptors, default signal dispositions, and a session of its own (no controlling terminal).
// Being the leader of its own process group lets terminate() end whatever the child started too.
//
// Threads: wait() is called by one thread (the owner's); terminate() and the queries may be called
// from any thread at the same time. A child that is still running when the object is destroyed is
// killed and reaped, so no zombie is left behind. The process must not set SIGCHLD to SIG_IGN or
// reap with waitpid(-1): both would take the exit status away from wait().

#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct child_exit {
    bool signalled = false; // ended by a signal (a crash or a kill), which is a failure
    int code = -1;          // the exit status, or the signal's number when signalled
};

class child_process {
public:
    // Starts the program at `program` (a GBK path, used as is: no search path) with argv[0] set to
    // that path and the GBK `arguments` after it, all converted to the native encoding.
    // Throws std::system_error carrying the errno value when the program cannot be started
    // (missing, not executable, out of resources).
    static std::shared_ptr<child_process> start(const std::string& program,
                                                const std::vector<std::string>& arguments);

    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    pid_t pid() const { return pid_; }

    // Blocks until the child has ended, reaps it and returns how it ended. Later calls return the
    // same result at once.
    child_exit wait();

    // Sends SIGKILL to the child's process group unless the child's end has already been seen by
    // wait(). True when the signal was sent; from then on terminated() is true.
    bool terminate();

    // Whether terminate() reached the child before wait() saw it end.
    bool terminated() const;

    // A descriptor that polls readable once the child has ended (a pidfd), for waits that must
    // give up when the child dies; -1 where the kernel has none. Owned by this object.
    int exit_fd() const { return exit_fd_; }

private:
    child_process(pid_t pid, int exit_fd) : pid_(pid), exit_fd_(exit_fd) {}

    const pid_t pid_;
    const int exit_fd_;
    mutable std::mutex mutex_; // guards the three flags below and the reaping of pid_
    bool exit_seen_ = false;   // the child has ended (it may still be a zombie until reaped_)
    bool reaped_ = false;
    bool terminated_ = false;
    child_exit exit_; // valid once reaped_
};

} // namespace platform

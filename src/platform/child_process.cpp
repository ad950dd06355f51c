#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "platform/encoding.h"

extern char** environ;

namespace platform {
namespace {

// posix_spawn's attribute and file-action objects, released on every path out of start().
class spawn_setup {
public:
    spawn_setup() {
        check(posix_spawnattr_init(&attr_));
        attr_ready_ = true;
        check(posix_spawn_file_actions_init(&actions_));
        actions_ready_ = true;
    }
    ~spawn_setup() {
        if (actions_ready_)
            posix_spawn_file_actions_destroy(&actions_);
        if (attr_ready_)
            posix_spawnattr_destroy(&attr_);
    }
    spawn_setup(const spawn_setup&) = delete;
    spawn_setup& operator=(const spawn_setup&) = delete;

    void configure() {
        // Pool threads may block signals and the program may ignore SIGPIPE; neither must leak
        // into a helper.
        sigset_t none;
        sigemptyset(&none);
        check(posix_spawnattr_setsigmask(&attr_, &none));
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        check(posix_spawnattr_setsigdefault(&attr_, &all));
        check(posix_spawnattr_setflags(&attr_, static_cast<short>(POSIX_SPAWN_SETSID |
                                                                  POSIX_SPAWN_SETSIGMASK |
                                                                  POSIX_SPAWN_SETSIGDEF)));
        check(posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0));
        check(posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0));
        check(posix_spawn_file_actions_adddup2(&actions_, 1, 2));
        check(posix_spawn_file_actions_addclosefrom_np(&actions_, 3));
    }

    const posix_spawnattr_t* attr() const { return &attr_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

    static void check(int error) {
        if (error != 0)
            throw std::system_error(error, std::system_category(), "posix_spawn set-up");
    }

private:
    posix_spawnattr_t attr_{};
    posix_spawn_file_actions_t actions_{};
    bool attr_ready_ = false;
    bool actions_ready_ = false;
};

child_exit exit_from_status(int status) {
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    if (WIFEXITED(status))
        return {false, WEXITSTATUS(status)};
    return {};
}

} // namespace

std::shared_ptr<child_process> child_process::start(const std::string& program,
                                                    const std::vector<std::string>& arguments) {
    std::vector<std::string> native;
    native.reserve(arguments.size() + 1);
    native.push_back(native_path(program).string());
    for (const auto& argument : arguments)
        native.push_back(gbk_to_utf8(argument));
    std::vector<char*> argv;
    for (auto& text : native)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    spawn_setup setup;
    setup.configure();
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, argv[0], setup.actions(), setup.attr(), argv.data(), environ);
    if (error != 0)
        throw std::system_error(error, std::system_category(), "posix_spawn " + native[0]);
    // Opened before anyone can reap the child, so the pid cannot belong to a stranger yet.
    const int exit_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return std::shared_ptr<child_process>(new child_process(pid, exit_fd));
}

child_process::~child_process() {
    if (!reaped_) {
        terminate();
        wait();
    }
    if (exit_fd_ >= 0)
        ::close(exit_fd_);
}

child_exit child_process::wait() {
    {
        std::lock_guard lock(mutex_);
        if (reaped_)
            return exit_;
    }
    // Wait without reaping: while the child is an unreaped zombie its pid cannot be reused, so a
    // concurrent terminate() can never hit a stranger's process.
    siginfo_t info{};
    int result = 0;
    do {
        result = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    } while (result == -1 && errno == EINTR);

    std::lock_guard lock(mutex_);
    exit_seen_ = true;
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = waitpid(pid_, &status, 0);
    } while (reaped == -1 && errno == EINTR);
    exit_ = reaped == pid_ ? exit_from_status(status) : child_exit{};
    reaped_ = true;
    return exit_;
}

bool child_process::terminate() {
    std::lock_guard lock(mutex_);
    if (exit_seen_ || reaped_)
        return false;
    // The group is ours as long as its leader is unreaped; fall back to the leader alone if it
    // somehow left its group.
    if (::kill(-pid_, SIGKILL) != 0)
        ::kill(pid_, SIGKILL);
    terminated_ = true;
    return true;
}

bool child_process::terminated() const {
    std::lock_guard lock(mutex_);
    return terminated_;
}

} // namespace platform

#pragma once
// The recogniser process: a program started with an argument vector (no shell) whose standard
// input and output are one end of a socket pair, asked one line at a time and answering one line
// at a time.
//
// The child is killed by the system when the thread that started it ends (PR_SET_PDEATHSIG), and
// by the destructor. Its standard error is the parent's; every other descriptor is closed.
// A child that ends, answers with too long a line or does not answer within the deadline is a
// failure of that request, and the process is dead from then on (alive() is false).
//
// Threads: one owner thread; not shared.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace recognition {

class RecogniserProcess {
public:
    // Starts `program` with `arguments` (argv[1..]) and this process's environment, where each
    // "NAME=value" of `settings` replaces the variable's value. Empty optional with `error` set
    // when it cannot be started.
    static std::optional<RecogniserProcess> start(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& settings,
                                                  std::string& error);
    RecogniserProcess(RecogniserProcess&& other) noexcept;
    RecogniserProcess& operator=(RecogniserProcess&&) = delete;
    RecogniserProcess(const RecogniserProcess&) = delete;
    ~RecogniserProcess(); // kills and reaps the child

    pid_t pid() const { return pid_; }
    bool alive() const { return pid_ > 0; }

    // Sends `line` (a newline is added) unless it is empty, then waits for the next line of
    // output (without its newline). On failure returns empty, says why in `error`, and kills
    // the child.
    std::optional<std::string> ask(const std::string& line, std::chrono::milliseconds timeout,
                                   std::string& error);

    // Kills and reaps the child now; says how it had ended when it was already gone.
    std::string kill();

private:
    RecogniserProcess(pid_t pid, int socket) : pid_(pid), socket_(socket) {}
    bool send_line(const std::string& line, std::string& error);
    std::optional<std::string> next_line(std::chrono::steady_clock::time_point deadline,
                                         std::string& error);

    pid_t pid_ = -1;
    int socket_ = -1;
    bool ended_ = false;  // its output has ended: it is exiting or has exited
    std::string pending_; // output received after the last line handed out
};

} // namespace recognition

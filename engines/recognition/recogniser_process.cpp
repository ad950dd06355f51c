#include "recognition/recogniser_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace recognition {
namespace {

constexpr size_t kLongestReply = 64 * 1024 * 1024;

// After fork, before exec: only async-signal-safe calls.
[[noreturn]] void become_child(int socket, pid_t parent, const char* program, char* const* argv,
                               char* const* envp) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127); // the parent has already ended
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(socket, 0) < 0 || ::dup2(socket, 1) < 0)
        ::_exit(127);
    ::close_range(3, ~0U, 0);
    ::execve(program, argv, envp);
    ::_exit(127);
}

// Waits up to `limit` for a child that is on its way out (its socket is closed), so that its own
// end is reported rather than the kill that would follow.
void await_exit(pid_t pid, std::chrono::milliseconds limit) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return;
    pollfd wait{fd, POLLIN, 0};
    ::poll(&wait, 1, static_cast<int>(limit.count()));
    ::close(fd);
}

// This process's environment with the settings in place of the variables they name.
std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
    std::vector<std::string> out;
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        bool replaced = false;
        for (const auto& setting : settings)
            replaced = replaced || name_of(setting) == name_of(variable);
        if (!replaced)
            out.push_back(variable);
    }
    out.insert(out.end(), settings.begin(), settings.end());
    return out;
}

std::vector<char*> pointers_to(std::vector<std::string>& pieces) {
    std::vector<char*> out;
    for (auto& piece : pieces)
        out.push_back(piece.data());
    out.push_back(nullptr);
    return out;
}

std::string describe_exit(int status) {
    if (WIFSIGNALED(status))
        return "the recogniser was ended by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "the recogniser ended with code " + std::to_string(WEXITSTATUS(status));
    return "the recogniser ended";
}

} // namespace

std::optional<RecogniserProcess> RecogniserProcess::start(const std::filesystem::path& program,
                                                          const std::vector<std::string>& arguments,
                                                          const std::vector<std::string>& settings,
                                                          std::string& error) {
    // Everything the child needs is made before fork: after it, nothing may allocate.
    std::vector<std::string> pieces{program.string()};
    pieces.insert(pieces.end(), arguments.begin(), arguments.end());
    auto argv = pointers_to(pieces);
    auto variables = environment_with(settings);
    auto envp = pointers_to(variables);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::string("cannot make the recogniser's socket: ") + std::strerror(errno);
        return std::nullopt;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        become_child(pair[1], parent, pieces.front().c_str(), argv.data(), envp.data());
    const int fork_error = errno;
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        error = std::string("cannot start the recogniser: ") + std::strerror(fork_error);
        return std::nullopt;
    }
    return RecogniserProcess(pid, pair[0]);
}

RecogniserProcess::RecogniserProcess(RecogniserProcess&& other) noexcept
    : pid_(other.pid_), socket_(other.socket_), ended_(other.ended_),
      pending_(std::move(other.pending_)) {
    other.pid_ = -1;
    other.socket_ = -1;
}

RecogniserProcess::~RecogniserProcess() {
    kill();
}

std::string RecogniserProcess::kill() {
    std::string how;
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
    if (pid_ > 0) {
        if (ended_)
            await_exit(pid_, std::chrono::milliseconds(500));
        int status = 0;
        pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == 0) {
            ::kill(pid_, SIGKILL);
            while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
            }
        } else if (reaped == pid_) {
            how = describe_exit(status);
        }
    }
    pid_ = -1;
    ended_ = false;
    pending_.clear();
    return how;
}

std::optional<std::string> RecogniserProcess::ask(const std::string& line,
                                                  std::chrono::milliseconds timeout,
                                                  std::string& error) {
    if (!alive()) {
        error = "the recogniser is not running";
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!line.empty() && !send_line(line, error))
        return std::nullopt;
    auto reply = next_line(deadline, error);
    if (!reply) {
        const auto how = kill();
        if (!how.empty())
            error += " (" + how + ")";
    }
    return reply;
}

bool RecogniserProcess::send_line(const std::string& line, std::string& error) {
    const std::string data = line + '\n';
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(socket_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "the recogniser stopped reading";
            kill();
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::string>
RecogniserProcess::next_line(std::chrono::steady_clock::time_point deadline, std::string& error) {
    char buffer[65536];
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        if (pending_.size() > kLongestReply) {
            error = "the recogniser's answer is too long";
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = "the recogniser did not answer in time";
            return std::nullopt;
        }
        pollfd wait{socket_, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue; // the deadline check above ends the wait
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ended_ = true;
            error = "the recogniser ended without an answer";
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace recognition

#include "platform/processes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

std::string base_name(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string name_from_exe_link(const std::filesystem::path& proc) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(proc / "exe", error).native();
    if (error) {
        return {};
    }
    // The kernel marks an executable replaced or removed since it started.
    constexpr std::string_view deleted = " (deleted)";
    if (target.size() > deleted.size() && target.ends_with(deleted)) {
        target.resize(target.size() - deleted.size());
    }
    return base_name(target);
}

std::string name_from_cmdline(const std::filesystem::path& proc) {
    std::ifstream in(proc / "cmdline", std::ios::binary);
    std::string argv0;
    std::getline(in, argv0, '\0');
    return base_name(argv0);
}

bool owned_by_us(const std::filesystem::path& proc) {
    struct stat info {};
    return ::stat(proc.c_str(), &info) == 0 && info.st_uid == geteuid();
}

std::optional<pid_t> pid_of(const std::string& entry) {
    if (entry.empty() || entry.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<pid_t>(std::strtol(entry.c_str(), nullptr, 10));
}

class spawn_setup {
public:
    explicit spawn_setup(const std::string& working_dir) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        for (int fd = 0; fd < 3; ++fd) {
            posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null",
                                             fd == 0 ? O_RDONLY : O_WRONLY, 0);
        }
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        if (!working_dir.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions_, working_dir.c_str());
        }
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                   POSIX_SPAWN_SETSIGDEF);
    }
    ~spawn_setup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    spawn_setup(const spawn_setup&) = delete;
    spawn_setup& operator=(const spawn_setup&) = delete;

    // The child's pid, or -1.
    pid_t spawn(const std::vector<std::string>& argv) {
        if (argv.empty() || argv.front().empty()) {
            return -1;
        }
        std::vector<char*> args;
        for (const auto& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, args.front(), &actions_, &attributes_, args.data(), environ) != 0) {
            return -1;
        }
        return pid;
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string process_executable_name(pid_t pid) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::string name = name_from_exe_link(proc);
    return name.empty() ? name_from_cmdline(proc) : name;
}

std::vector<pid_t> find_processes(std::string_view name) {
    std::vector<pid_t> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
         it.increment(error)) {
        const auto pid = pid_of(it->path().filename().native());
        if (pid && owned_by_us(it->path()) && process_executable_name(*pid) == name) {
            found.push_back(*pid);
        }
    }
    return found;
}

int kill_processes(std::string_view name) {
    int signalled = 0;
    for (const pid_t pid : find_processes(name)) {
        if (::kill(pid, SIGKILL) == 0) {
            ++signalled;
        }
    }
    return signalled;
}

bool spawn_detached(const std::vector<std::string>& argv, const std::string& working_dir) {
    const pid_t pid = spawn_setup(working_dir).spawn(argv);
    if (pid < 0) {
        return false;
    }
    try {
        // One-shot reaper: waits for exactly this child, never for anyone else's.
        std::thread([pid] { wait_for(pid); }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until we exit; it still ran.
    }
    return true;
}

int run_and_wait(const std::vector<std::string>& argv) {
    const pid_t pid = spawn_setup({}).spawn(argv);
    return pid < 0 ? -1 : wait_for(pid);
}

} // namespace platform

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/processes.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// A copy of sleep under a chosen name, started and reaped by the test itself.
class sleeper {
public:
    sleeper(const test_support::temp_dir& dir, const std::string& name) {
        const fs::path program = dir.path() / name;
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        std::string arg0 = program.string();
        std::string seconds = "300";
        char* argv[] = {arg0.data(), seconds.data(), nullptr};
        if (posix_spawn(&pid_, arg0.c_str(), nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
    }
    ~sleeper() {
        if (!reaped_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }
    sleeper(const sleeper&) = delete;
    sleeper& operator=(const sleeper&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const {
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    // Waits for the end; the signal that ended it, or 0.
    int reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

bool contains(const std::vector<pid_t>& pids, pid_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

TEST(Processes, FindAndKillCompareNamesByteForByte) {
    const test_support::temp_dir dir;
    // Names of this test's own, so that no other program's processes are found or killed.
    const std::string id = std::to_string(::getpid());
    const std::string name = "convertservice-" + id + ".exe";
    sleeper lower(dir, name);
    sleeper upper(dir, "ConvertService-" + id + ".exe");
    ASSERT_GT(lower.pid(), 0);
    ASSERT_GT(upper.pid(), 0);

    EXPECT_EQ(platform::process_executable_name(lower.pid()), name);
    EXPECT_EQ(platform::find_processes(name), std::vector<pid_t>{lower.pid()});
    EXPECT_FALSE(contains(platform::find_processes("convertservice-" + id), lower.pid()));

    EXPECT_EQ(platform::kill_processes(name), 1);
    EXPECT_EQ(lower.reap(), SIGKILL);
    EXPECT_TRUE(upper.running());
    EXPECT_TRUE(platform::find_processes(name).empty());
}

TEST(Processes, NameOfAProcessThatIsGoneIsEmpty) {
    const test_support::temp_dir dir;
    sleeper gone(dir, "gone.exe");
    ::kill(gone.pid(), SIGKILL);
    gone.reap();
    EXPECT_EQ(platform::process_executable_name(gone.pid()), "");
    EXPECT_EQ(platform::process_executable_name(::getpid()), "platform_tests");
}

TEST(Processes, RunAndWaitReportsTheExitStatus) {
    EXPECT_EQ(platform::run_and_wait({"true"}), 0);
    EXPECT_EQ(platform::run_and_wait({"sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(platform::run_and_wait({"sh", "-c", "kill -9 $$"}), -1);
    EXPECT_EQ(platform::run_and_wait({"no-such-program-kalpora"}), -1);
    EXPECT_EQ(platform::run_and_wait({}), -1);
}

TEST(Processes, ChildrenGetAnArgumentVectorNullStreamsAndTheirOwnSession) {
    const test_support::temp_dir dir;
    const int inherited = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(inherited, 3);
    // The arguments reach the program as they are: no shell reads "$(...)" or ";".
    const std::string odd = "a b;$(touch " + (dir.path() / "pwned").string() + ")";
    const std::string script = "[ \"$1\" = \"$2\" ] && [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] "
                               "&& [ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] && [ ! -t 0 ] "
                               "&& [ ! -e /proc/$$/fd/$3 ]";
    EXPECT_EQ(
        platform::run_and_wait({"sh", "-c", script, "sh", odd, odd, std::to_string(inherited)}), 0);
    ::close(inherited);
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
}

TEST(Processes, SpawnDetachedRunsInTheWorkingFolder) {
    const test_support::temp_dir dir;
    const fs::path fifo = dir.path() / "pwd.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(platform::spawn_detached({"sh", "-c", "pwd > pwd.fifo"}, dir.path().string()));
    // Opening the FIFO waits for the child to open it for writing; reading ends when it exits.
    EXPECT_EQ(test_support::read_file(fifo), fs::canonical(dir.path()).string() + "\n");
    EXPECT_FALSE(platform::spawn_detached({"no-such-program-kalpora"}));
    EXPECT_FALSE(platform::spawn_detached({"true"}, (dir.path() / "missing").string()));
}

} // namespace

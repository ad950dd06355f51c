#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/encoding.h"
#include "support/temp_dir.h"

namespace {

using platform::child_exit;
using platform::child_process;

// The tests drive /bin/sh scripts: the shell is only the test's stand-in for a helper program.
child_exit run_script(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"-c", script};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return child_process::start("/bin/sh", arguments)->wait();
}

TEST(ChildProcess, ArgumentsArriveOneByOneWithoutAShell) {
    test_support::temp_dir dir;
    const auto out = dir.path() / "args.txt";
    const std::string chinese_gbk = platform::utf8_to_gbk("中文 路径");
    const auto exit = run_script("for a; do printf '[%s]\\n' \"$a\"; done > \"$0\"",
                                 {out.string(), "a b", "c\"d", "", "$HOME;`x`", chinese_gbk});
    EXPECT_FALSE(exit.signalled);
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(test_support::read_file(out), "[a b]\n[c\"d]\n[]\n[$HOME;`x`]\n[中文 路径]\n");
}

TEST(ChildProcess, ReportsExitCodesAndDeathBySignal) {
    struct {
        const char* script;
        bool signalled;
        int code;
    } const cases[] = {
        {"exit 0", false, 0},
        {"exit 3", false, 3},
        {"exit 255", false, 255},
        {"kill -SEGV $$", true, SIGSEGV},
        {"head -c 20000000 /dev/zero", false, 0}, // floods its output: must not block
    };
    for (const auto& c : cases) {
        const auto exit = run_script(c.script);
        EXPECT_EQ(exit.signalled, c.signalled) << c.script;
        EXPECT_EQ(exit.code, c.code) << c.script;
    }
}

TEST(ChildProcess, KeepsEnvironmentAndStartsItsOwnSessionWithoutInheritedFiles) {
    test_support::temp_dir dir;
    ::setenv("KALPORA_CHILD_TEST", "kept", 1);
    const auto env_out = dir.path() / "env.txt";
    run_script("printf %s \"$KALPORA_CHILD_TEST\" > \"$0\"", {env_out.string()});
    EXPECT_EQ(test_support::read_file(env_out), "kept");

    EXPECT_EQ(run_script("read -r _ _ _ _ _ sid _ < /proc/$$/stat; [ \"$sid\" = \"$$\" ]").code, 0);

    const int leaked = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 3);
    EXPECT_EQ(run_script("[ -e /proc/$$/fd/$0 ] && exit 1; exit 0", {std::to_string(leaked)}).code,
              0);
    ::close(leaked);
}

TEST(ChildProcess, StartFailureThrowsWithTheSystemError) {
    try {
        child_process::start("/nonexistent/helper.exe", {});
        FAIL() << "started a missing program";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
    }
}

TEST(ChildProcess, TerminateKillsTheWholeGroupOnce) {
    test_support::temp_dir dir;
    const auto fifo = dir.path() / "grandchild";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The grandchild holds the fifo's write end: the reader sees end-of-file once it is dead.
    auto child = child_process::start("/bin/sh", {"-c", "sleep 60 > \"$0\" & wait", fifo.string()});
    const int reader = ::open(fifo.c_str(), O_RDONLY); // returns once the grandchild has opened it
    ASSERT_GE(reader, 0);

    EXPECT_TRUE(child->terminate());
    const auto exit = child->wait();
    EXPECT_TRUE(exit.signalled);
    EXPECT_EQ(exit.code, SIGKILL);
    EXPECT_TRUE(child->terminated());
    EXPECT_FALSE(child->terminate()) << "a reaped child must never be signalled";

    pollfd pfd{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 20000), 1) << "grandchild survived";
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST(ChildProcess, TerminateAfterExitIsANoOp) {
    auto child = child_process::start("/bin/sh", {"-c", "exit 4"});
    EXPECT_EQ(child->wait().code, 4);
    EXPECT_FALSE(child->terminate());
    EXPECT_FALSE(child->terminated());
    EXPECT_EQ(child->wait().code, 4);
}

TEST(ChildProcess, DestroyingARunningChildKillsAndReapsIt) {
    pid_t pid = 0;
    {
        auto child = child_process::start("/bin/sh", {"-c", "sleep 60"});
        pid = child->pid();
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace

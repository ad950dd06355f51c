#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/unix_socket.h"
#include "support/temp_dir.h"

namespace {

using platform::unix_listener;
using platform::unix_stream;

class UnixSocket : public ::testing::Test {
protected:
    test_support::temp_dir dir;
    std::filesystem::path path = dir.path() / "sock";
};

TEST_F(UnixSocket, AcceptsOneClientOfTheSameUserAndCarriesBytesBothWays) {
    int error = 0;
    auto listener = unix_listener::listen(path, error);
    ASSERT_TRUE(listener) << error;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto client = unix_stream::connect(path, error);
    ASSERT_TRUE(client) << error;
    std::unique_ptr<unix_stream> server;
    ASSERT_EQ(listener->accept_same_user(server, error, nullptr),
              unix_listener::accept_status::accepted);
    uid_t uid = 0;
    pid_t pid = 0;
    ASSERT_TRUE(server->peer(uid, pid));
    EXPECT_EQ(uid, ::geteuid());
    EXPECT_EQ(pid, ::getpid());

    EXPECT_EQ(client->write_all("hello", 5, error), 5u);
    char buffer[16];
    EXPECT_EQ(server->read_some(buffer, sizeof buffer, error), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST_F(UnixSocket, CancelEndsAWaitingAccept) {
    int error = 0;
    auto listener = unix_listener::listen(path, error);
    ASSERT_TRUE(listener);
    std::unique_ptr<unix_stream> server;
    unix_listener::accept_status status = unix_listener::accept_status::accepted;
    std::thread waiter([&] {
        int e = 0;
        status = listener->accept_same_user(server, e, nullptr);
    });
    listener->cancel();
    waiter.join();
    EXPECT_EQ(status, unix_listener::accept_status::cancelled);
    EXPECT_FALSE(server);
}

TEST_F(UnixSocket, AcceptGivesUpWhenTheExpectedClientDies) {
    int error = 0;
    auto listener = unix_listener::listen(path, error);
    ASSERT_TRUE(listener);
    // a client that dies without connecting: the wait ends with it, not never
    const auto child = platform::child_process::start("/bin/sh", {"-c", "exit 3"});
    ASSERT_GE(child->exit_fd(), 0);
    std::unique_ptr<unix_stream> server;
    EXPECT_EQ(listener->accept_same_user(server, error, nullptr, child->exit_fd()),
              unix_listener::accept_status::cancelled);
    EXPECT_FALSE(server);
    EXPECT_EQ(child->wait().code, 3); // the descriptor did not reap it
}

TEST_F(UnixSocket, ShutdownEndsABlockedReadAndWritesToAGonePeerDoNotRaiseSigpipe) {
    int error = 0;
    auto listener = unix_listener::listen(path, error);
    auto client = unix_stream::connect(path, error);
    std::unique_ptr<unix_stream> server;
    ASSERT_EQ(listener->accept_same_user(server, error, nullptr),
              unix_listener::accept_status::accepted);
    long got = -2;
    std::thread reader([&] {
        char c;
        int e = 0;
        got = server->read_some(&c, 1, e);
    });
    server->shutdown();
    reader.join();
    EXPECT_EQ(got, 0);
    client.reset();
    const std::string big(1 << 20, 'x');
    EXPECT_LT(server->write_all(big.data(), big.size(), error), big.size());
}

TEST_F(UnixSocket, ALiveListenerOrAFileAtThePathIsNotReplaced) {
    int error = 0;
    {
        auto live = unix_listener::listen(path, error);
        ASSERT_TRUE(live);
        int e = 0;
        EXPECT_FALSE(unix_listener::listen(path, e));
        EXPECT_EQ(e, EADDRINUSE);
    }
    EXPECT_FALSE(std::filesystem::exists(path)); // removed by the listener's end

    dir.write("regular", "data");
    int e = 0;
    EXPECT_FALSE(unix_listener::listen(dir.path() / "regular", e));
    EXPECT_EQ(e, EADDRINUSE);
    EXPECT_EQ(test_support::read_file(dir.path() / "regular"), "data");
}

// Needs root to connect as another user; the peer check is what keeps other users out when the
// socket's folder and mode would let them in.
TEST_F(UnixSocket, ClientOfAnotherUserIsRefusedAndTheWaitGoesOn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    int error = 0;
    auto listener = unix_listener::listen(path, error);
    ASSERT_TRUE(listener);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::permissions(path, std::filesystem::perms::all);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setuid(65534) != 0) {
            ::_exit(2);
        }
        int e = 0;
        auto stranger = unix_stream::connect(path, e);
        ::_exit(stranger ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto own = unix_stream::connect(path, error);
    std::vector<uid_t> refused;
    std::unique_ptr<unix_stream> server;
    EXPECT_EQ(listener->accept_same_user(server, error,
                                         [&](uid_t uid, pid_t) { refused.push_back(uid); }),
              unix_listener::accept_status::accepted);
    EXPECT_EQ(refused, std::vector<uid_t>{65534});
    uid_t uid = 1;
    pid_t pid = 0;
    ASSERT_TRUE(server->peer(uid, pid));
    EXPECT_EQ(pid, ::getpid());
}

TEST_F(UnixSocket, LeftoverSocketOfADeadProcessIsReplaced) {
    // Fork a child that binds and dies without cleaning up.
    const pid_t child = ::fork();
    if (child == 0) {
        int e = 0;
        auto listener = unix_listener::listen(path, e);
        ::_exit(listener ? 0 : 1); // no destructor: the socket file stays
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(std::filesystem::exists(path));
    int error = 0;
    EXPECT_TRUE(unix_listener::listen(path, error)) << error;
}

TEST_F(UnixSocket, TooLongPathFails) {
    int error = 0;
    EXPECT_FALSE(unix_listener::listen(dir.path() / std::string(120, 'a'), error));
    EXPECT_EQ(error, ENAMETOOLONG);
}

} // namespace

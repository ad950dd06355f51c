#pragma once
// Unix-domain stream sockets for the service link: a listener that accepts exactly one client of
// the same user, and the connected stream.
//
// Paths are native (UTF-8). Failures are returned as errno values, never thrown. A socket path is
// limited to the system's 107 bytes; a longer one fails with ENAMETOOLONG.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace platform {

// A connected stream socket. Owns its descriptor. read_some() and write_all() are used by one
// thread each at a time; shutdown() may be called from any thread to end a blocked read.
class unix_stream {
public:
    unix_stream() = default;
    explicit unix_stream(int fd) : fd_(fd) {}
    ~unix_stream();
    unix_stream(const unix_stream&) = delete;
    unix_stream& operator=(const unix_stream&) = delete;

    // Connects to a listening socket; nullptr and `error` set on failure.
    static std::unique_ptr<unix_stream> connect(const std::filesystem::path& path, int& error);

    // Blocks for at least one byte: the count read, 0 when the peer has closed or the stream was
    // shut down, -1 on failure (errno value in `error`). Interrupted calls are retried.
    long read_some(char* data, std::size_t size, int& error);

    // Writes every byte, continuing after partial writes; never raises SIGPIPE. The count written:
    // `size`, or less when the peer went away (`error` set).
    std::size_t write_all(const char* data, std::size_t size, int& error);

    // Ends both directions; a read blocked on another thread returns 0.
    void shutdown();

    // The peer's user and process id from the kernel's credentials of the connection.
    bool peer(uid_t& uid, pid_t& pid) const;

private:
    int fd_ = -1;
};

// A listening socket bound to a path. The path is removed again when the listener is destroyed.
class unix_listener {
public:
    // Binds and listens. A socket file left behind by an earlier run (nobody accepts on it) is
    // replaced; a path that a live listener holds, or that is not a socket, fails with EADDRINUSE.
    // The socket file gets mode 0600. nullptr and `error` set on failure.
    static std::unique_ptr<unix_listener> listen(const std::filesystem::path& path, int& error);

    ~unix_listener();
    unix_listener(const unix_listener&) = delete;
    unix_listener& operator=(const unix_listener&) = delete;

    enum class accept_status { accepted, cancelled, failed };

    // Waits until a client of the calling user connects and hands it over in `client`. A client of
    // another user is disconnected at once and reported to `on_refused` (its uid and pid), and the
    // wait goes on. `cancelled` once cancel() was called (before or during the wait), or once
    // `give_up_fd` (if not -1) polls readable, e.g. the exit descriptor of the process expected to
    // connect; `failed` with `error` set when the system refuses to accept. One thread waits at a
    // time.
    accept_status accept_same_user(std::unique_ptr<unix_stream>& client, int& error,
                                   const std::function<void(uid_t, pid_t)>& on_refused,
                                   int give_up_fd = -1);

    // Ends a wait in accept_same_user, now or when it begins. Any thread; never blocks.
    void cancel();

private:
    unix_listener(int fd, int wake_fd, std::filesystem::path path)
        : fd_(fd), wake_fd_(wake_fd), path_(std::move(path)) {}

    int fd_;
    int wake_fd_; // eventfd that cancel() signals
    std::filesystem::path path_;
};

} // namespace platform

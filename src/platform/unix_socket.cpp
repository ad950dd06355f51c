#include "platform/unix_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

bool make_address(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string& text = path.native();
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.data(), text.size());
    return true;
}

// Whether a socket of this machine is bound to the path: /proc/net/unix lists every bound socket
// with its path as the last field. Asking there, rather than connecting, leaves a live listener's
// single client slot alone.
bool socket_bound_at(const std::filesystem::path& path) {
    std::ifstream in("/proc/net/unix");
    const std::string suffix = " " + path.native();
    for (std::string line; std::getline(in, line);) {
        if (line.size() > suffix.size() && line.ends_with(suffix)) {
            return true;
        }
    }
    return false;
}

// Removes a socket file nobody is bound to; anything else at the path is left alone (EADDRINUSE).
int clear_stale(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISSOCK(info.st_mode) || socket_bound_at(path)) {
        return EADDRINUSE;
    }
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

unix_stream::~unix_stream() {
    close_fd(fd_);
}

std::unique_ptr<unix_stream> unix_stream::connect(const std::filesystem::path& path, int& error) {
    sockaddr_un address{};
    if (!make_address(path, address)) {
        error = ENAMETOOLONG;
        return nullptr;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        close_fd(fd);
        return nullptr;
    }
    return std::make_unique<unix_stream>(fd);
}

long unix_stream::read_some(char* data, std::size_t size, int& error) {
    for (;;) {
        const ssize_t n = ::recv(fd_, data, size, 0);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

std::size_t unix_stream::write_all(const char* data, std::size_t size, int& error) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::send(fd_, data + written, size - written, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    return written;
}

void unix_stream::shutdown() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
    }
}

bool unix_stream::peer(uid_t& uid, pid_t& pid) const {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    uid = credentials.uid;
    pid = credentials.pid;
    return true;
}

std::unique_ptr<unix_listener> unix_listener::listen(const std::filesystem::path& path,
                                                     int& error) {
    sockaddr_un address{};
    if (!make_address(path, address)) {
        error = ENAMETOOLONG;
        return nullptr;
    }
    if ((error = clear_stale(path)) != 0) {
        return nullptr;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        close_fd(fd);
        return nullptr;
    }
    int wake = -1;
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 1) != 0 ||
        (wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) < 0) {
        error = errno;
        close_fd(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<unix_listener>(new unix_listener(fd, wake, path));
}

unix_listener::~unix_listener() {
    close_fd(fd_);
    close_fd(wake_fd_);
    ::unlink(path_.c_str());
}

unix_listener::accept_status
unix_listener::accept_same_user(std::unique_ptr<unix_stream>& client, int& error,
                                const std::function<void(uid_t, pid_t)>& on_refused,
                                int give_up_fd) {
    for (;;) {
        // poll() skips entries with a negative descriptor.
        pollfd fds[3] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}, {give_up_fd, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return accept_status::failed;
        }
        if (fds[1].revents != 0 || fds[2].revents != 0) {
            return accept_status::cancelled;
        }
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) {
                continue;
            }
            error = errno;
            return accept_status::failed;
        }
        auto stream = std::make_unique<unix_stream>(fd);
        uid_t uid = 0;
        pid_t pid = 0;
        if (stream->peer(uid, pid) && uid == ::geteuid()) {
            client = std::move(stream);
            return accept_status::accepted;
        }
        if (on_refused) {
            on_refused(uid, pid);
        }
    }
}

void unix_listener::cancel() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
}

} // namespace platform

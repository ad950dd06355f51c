#include "support/raw_http_recorder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace test_support {

namespace {

constexpr std::size_t kMaxRequest = 16 * 1024 * 1024;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::size_t content_length(const raw_request& request) {
    for (const auto& [name, value] : request.headers) {
        if (strcasecmp(name.c_str(), "Content-Length") == 0) {
            return static_cast<std::size_t>(std::strtoull(value.c_str(), nullptr, 10));
        }
    }
    return 0;
}

bool send_all(int connection, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads one request: false when the peer closed or misbehaved before it was complete.
bool read_request(int connection, raw_request& request) {
    std::string data;
    char block[4096];
    std::size_t head_end = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
        if (head_end == std::string::npos) {
            head_end = data.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                request = parse_raw_head(data.substr(0, head_end + 2));
                wanted = head_end + 4 + content_length(request);
            }
        }
        if (head_end != std::string::npos && data.size() >= wanted) {
            request.body = data.substr(head_end + 4, wanted - head_end - 4);
            return true;
        }
        if (data.size() > kMaxRequest) {
            return false;
        }
        const ssize_t n = ::recv(connection, block, sizeof block, 0);
        if (n <= 0) {
            return false;
        }
        data.append(block, static_cast<std::size_t>(n));
    }
}

} // namespace

std::vector<std::string> raw_request::header_names() const {
    std::vector<std::string> names;
    for (const auto& header : headers) {
        names.push_back(header.first);
    }
    return names;
}

raw_request parse_raw_head(const std::string& head) {
    raw_request request;
    request.head = head;
    std::size_t start = 0;
    bool first = true;
    while (start < head.size()) {
        std::size_t end = head.find("\r\n", start);
        if (end == std::string::npos) {
            end = head.size();
        }
        const std::string line = head.substr(start, end - start);
        start = end + 2;
        if (first) {
            request.request_line = line;
            first = false;
            continue;
        }
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
        }
    }
    return request;
}

raw_http_recorder::raw_http_recorder(int status, std::string body)
    : reply_("HTTP/1.1 " + std::to_string(status) +
             " Recorded\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (listener_ < 0 || ::bind(listener_, generic, length) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, generic, &length) != 0) {
        if (listener_ >= 0) {
            ::close(listener_);
        }
        throw std::runtime_error("raw_http_recorder: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { accept_loop(); });
}

raw_http_recorder::~raw_http_recorder() {
    stop();
}

std::string raw_http_recorder::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::vector<raw_request> raw_http_recorder::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool raw_http_recorder::wait_for_requests(std::size_t count,
                                          std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void raw_http_recorder::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
        // Shutting a listening socket down wakes a blocked accept() on Linux.
        ::shutdown(listener_, SHUT_RDWR);
        if (connection_ >= 0) {
            ::shutdown(connection_, SHUT_RDWR);
        }
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    ::close(listener_);
}

void raw_http_recorder::accept_loop() {
    for (;;) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return; // stopped, or the listener is unusable
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(connection);
                return;
            }
            connection_ = connection;
        }
        serve(connection);
        std::lock_guard lock(mutex_);
        connection_ = -1;
        ::close(connection);
    }
}

void raw_http_recorder::serve(int connection) {
    raw_request request;
    if (!read_request(connection, request)) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    changed_.notify_all();
    send_all(connection, reply_);
}

} // namespace test_support

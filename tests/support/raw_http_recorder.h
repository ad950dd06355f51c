#pragma once
// A tiny HTTP/1.1 recorder for tests that must see a request exactly as sent: header order, header
// spelling, body bytes. It listens on 127.0.0.1 on a free port, serves one connection at a time,
// reads one request (head up to the empty line, then Content-Length bytes of body), records it and
// answers with a fixed reply, then closes the connection. Chunked bodies are not supported.
//
// Threads: one accept thread, owned and joined by stop() or the destructor; stop() also ends a
// connection that is still being read. All member functions may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

struct raw_request {
    std::string head;         // request line and header lines, CRLFs included, up to the blank line
    std::string request_line; // e.g. "POST /api/stats/run HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers; // wire order, values trimmed
    std::string body;

    // Names of the headers in wire order.
    std::vector<std::string> header_names() const;
};

class raw_http_recorder {
public:
    // Starts listening; throws std::runtime_error on failure. Every request is answered with
    // `status` and `body` (Content-Type: application/json).
    explicit raw_http_recorder(int status = 200, std::string body = "{}");
    ~raw_http_recorder();
    raw_http_recorder(const raw_http_recorder&) = delete;
    raw_http_recorder& operator=(const raw_http_recorder&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "") const;

    std::vector<raw_request> requests() const;
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

    void stop();

private:
    void accept_loop();
    void serve(int connection);

    const std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_; // guards everything below
    mutable std::condition_variable changed_;
    std::vector<raw_request> requests_;
    int connection_ = -1; // the connection being served, shut down by stop()
    bool stopping_ = false;
};

// Parses a request head (as raw_request::head); the body is left empty.
raw_request parse_raw_head(const std::string& head);

} // namespace test_support

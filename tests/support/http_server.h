#pragma once
// A recording HTTP server for tests (cpp-httplib), listening on 127.0.0.1 on a free port.
//
//   test_support::http_server server;                       // listening when constructed
//   server.answer("/api/user/info", {.body = R"({"success":true})"});
//   ... code under test calls server.url("api/user/info?x=1") ...
//   ASSERT_TRUE(server.wait_for_requests(1, std::chrono::seconds(5)));
//   EXPECT_EQ(server.requests()[0].param("x"), "1");
//
// Every request is recorded: method, target (path and query as sent), decoded query parameters,
// headers, body, and for multipart/form-data bodies the parts in the order they were sent. Replies
// are chosen by path (without the query): a fixed reply, a sequence of replies, or a function of
// the recorded request; a path without a reply gets 404. A reply can be delayed, or never sent
// until the server stops, to exercise time-outs.
//
// Headers are recorded as cpp-httplib parses them, ordered by name rather than as sent; tests of
// header ORDER use raw_http_recorder (support/raw_http_recorder.h), which keeps the request bytes.
//
// Threads: the server runs on its own thread (and cpp-httplib's worker pool), owned and joined by
// stop() or the destructor. stop() also releases every handler that is delaying or holding back
// its reply. All member functions may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace test_support {

using header_list = std::vector<std::pair<std::string, std::string>>;

struct recorded_part {
    std::string name;
    std::string filename;
    std::string content_type;
    std::string content;
};

struct recorded_request {
    std::string method;
    std::string target;  // path and query as sent, e.g. "/api/user/info?type=qq&code=x"
    std::string path;    // decoded path without the query
    header_list params;  // decoded query parameters, by name
    header_list headers; // by name (not wire order), names as sent
    std::string body;    // empty for multipart requests: see parts
    std::vector<recorded_part> parts;

    // Value of the first header or parameter of that name (headers: any case); "" when absent.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
    std::string param(const std::string& name) const;
    std::size_t param_count(const std::string& name) const;
};

// Every member has a default so that designated initializers may name only what a test needs.
struct canned_reply {
    int status = 200;
    std::string body{};
    std::string content_type = "application/json";
    header_list headers{}; // extra headers, e.g. {"Location", "/elsewhere"}
    std::chrono::milliseconds delay{0};
    bool never_answer = false; // hold the reply back until the server stops
};

class http_server {
public:
    using responder = std::function<canned_reply(const recorded_request&)>;

    // Binds 127.0.0.1 on a free port and starts serving; throws std::runtime_error on failure.
    http_server();
    ~http_server();
    http_server(const http_server&) = delete;
    http_server& operator=(const http_server&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>/" followed by `path` (no leading "/").
    std::string url(const std::string& path = "") const;

    // Sets the reply for requests whose path (without query) is `path`, e.g. "/api/stats/run".
    void answer(const std::string& path, canned_reply reply);
    // Successive requests get successive replies; the last one repeats.
    void answer_sequence(const std::string& path, std::vector<canned_reply> replies);
    // `respond` runs under the server's lock: it must not call this server.
    void answer_with(const std::string& path, responder respond);

    // Copies of the requests recorded so far, in the order their handlers started.
    std::vector<recorded_request> requests() const;
    std::vector<recorded_request> requests_to(const std::string& path) const;
    // Waits until at least `count` requests have been recorded; false on time-out.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

    // Stops serving, releases held replies and joins the server thread. Idempotent.
    void stop();

private:
    void install_handlers();
    void wait_until_serving();
    // Records the request and returns its reply once any delay has passed; false when the reply
    // is held back (or its delay cut short) by stop().
    bool record_and_reply(const recorded_request& request, canned_reply& reply);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_; // guards everything below
    mutable std::condition_variable changed_;
    std::vector<recorded_request> requests_;
    std::map<std::string, responder> responders_;
    bool stopping_ = false;
    bool stopped_ = false;
};

} // namespace test_support

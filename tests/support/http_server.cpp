#include "support/http_server.h"

#include <algorithm>
#include <stdexcept>
#include <strings.h>

#include <httplib.h>

namespace test_support {

namespace {

// Asked once by the constructor: its answer proves that the accept loop runs, so that stop() can
// end it (cpp-httplib ignores a stop() that comes before its loop has started).
constexpr const char* kReadyPath = "/.test-server-ready";

bool same_name(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

recorded_request start_record(const httplib::Request& request) {
    recorded_request record;
    record.method = request.method;
    record.target = request.target;
    record.path = request.path;
    record.params.assign(request.params.begin(), request.params.end());
    record.headers.assign(request.headers.begin(), request.headers.end());
    return record;
}

void read_content(const httplib::Request& request, const httplib::ContentReader& reader,
                  recorded_request& record) {
    if (request.is_multipart_form_data()) {
        reader(
            [&record](const httplib::MultipartFormData& part) {
                record.parts.push_back({part.name, part.filename, part.content_type, {}});
                return true;
            },
            [&record](const char* data, std::size_t size) {
                record.parts.back().content.append(data, size);
                return true;
            });
    } else {
        reader([&record](const char* data, std::size_t size) {
            record.body.append(data, size);
            return true;
        });
    }
}

void fill_response(const canned_reply& reply, httplib::Response& response) {
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        response.set_header(name, value);
    }
    response.set_content(reply.body, reply.content_type);
}

} // namespace

std::string recorded_request::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) {
            return value;
        }
    }
    return {};
}

bool recorded_request::has_header(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&name](const auto& header) { return same_name(header.first, name); });
}

std::string recorded_request::param(const std::string& name) const {
    for (const auto& [key, value] : params) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

std::size_t recorded_request::param_count(const std::string& name) const {
    return static_cast<std::size_t>(std::count_if(
        params.begin(), params.end(), [&name](const auto& param) { return param.first == name; }));
}

http_server::http_server() : server_(std::make_unique<httplib::Server>()) {
    server_->set_keep_alive_timeout(1);
    install_handlers();
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("test http_server: cannot bind 127.0.0.1");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    wait_until_serving();
}

http_server::~http_server() {
    stop();
}

std::string http_server::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void http_server::answer(const std::string& path, canned_reply reply) {
    answer_with(path, [reply = std::move(reply)](const recorded_request&) { return reply; });
}

void http_server::answer_sequence(const std::string& path, std::vector<canned_reply> replies) {
    if (replies.empty()) {
        throw std::invalid_argument("answer_sequence needs at least one reply");
    }
    auto next = std::make_shared<std::size_t>(0);
    // The responder runs with mutex_ held, so the counter needs no lock of its own.
    answer_with(path, [replies = std::move(replies), next](const recorded_request&) {
        const std::size_t index = std::min(*next, replies.size() - 1);
        ++*next;
        return replies[index];
    });
}

void http_server::answer_with(const std::string& path, responder respond) {
    std::lock_guard lock(mutex_);
    responders_[path] = std::move(respond);
}

std::vector<recorded_request> http_server::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<recorded_request> http_server::requests_to(const std::string& path) const {
    std::vector<recorded_request> matching;
    for (auto& request : requests()) {
        if (request.path == path) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

bool http_server::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void http_server::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
        stopped_ = true;
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool http_server::record_and_reply(const recorded_request& request, canned_reply& reply) {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    const auto found = responders_.find(request.path);
    if (found == responders_.end()) {
        reply = {.status = 404,
                 .body = "no reply set for " + request.path,
                 .content_type = "text/plain"};
    } else {
        reply = found->second(request);
    }
    changed_.notify_all();
    if (reply.never_answer) {
        changed_.wait(lock, [this] { return stopping_; });
        return false;
    }
    return !changed_.wait_for(lock, reply.delay, [this] { return stopping_; });
}

void http_server::install_handlers() {
    auto plain = [this](const httplib::Request& request, httplib::Response& response) {
        if (request.path == kReadyPath) {
            response.set_content("ready", "text/plain");
            return;
        }
        canned_reply reply;
        if (record_and_reply(start_record(request), reply)) {
            fill_response(reply, response);
        } else {
            response.status = 503;
        }
    };
    auto with_content = [this](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
        recorded_request record = start_record(request);
        read_content(request, reader, record);
        canned_reply reply;
        if (record_and_reply(record, reply)) {
            fill_response(reply, response);
        } else {
            response.status = 503;
        }
    };
    server_->Get(".*", plain);
    server_->Options(".*", plain);
    server_->Post(".*", httplib::Server::HandlerWithContentReader(with_content));
    server_->Put(".*", httplib::Server::HandlerWithContentReader(with_content));
    server_->Patch(".*", httplib::Server::HandlerWithContentReader(with_content));
    server_->Delete(".*", httplib::Server::HandlerWithContentReader(with_content));
}

void http_server::wait_until_serving() {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(std::chrono::seconds(10));
    const auto result = client.Get(kReadyPath);
    if (!result || result->status != 200) {
        stop();
        throw std::runtime_error("test http_server: the server does not answer");
    }
}

} // namespace test_support

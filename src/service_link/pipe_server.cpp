#include "service_link/pipe_server.h"

#include <exception>
#include <new>

#include "foundation/log.h"
#include "platform/unix_socket.h"
#include "service_link/frame_decoder.h"

namespace {

constexpr const char* kReadPlace = "[CReadPipeServer::listen_thread]";
constexpr const char* kWritePlace = "[CWritePipeServer::listen_thread]";
constexpr std::size_t kReadChunk = 64 * 1024;

// Starts a listener thread and waits for its socket; a thread that cannot be made is logged.
void start_listener(std::thread& thread, CPipeEndpoint& endpoint, const char* place,
                    std::function<void()> body) {
    try {
        thread = std::thread(std::move(body));
    } catch (const std::exception& e) {
        log_error("%s%s", place, e.what());
        return;
    }
    endpoint.wait_started();
}

class handler_sink : public IFrameSink {
public:
    explicit handler_sink(CPipeEventHandler* handler) : handler_(handler) {}
    void on_frame(S_RPC_MESSAGE& message) override { handler_->on_pipe_message(message); }
    void on_drop(frame_drop reason, std::int32_t length) override {
        if (reason != frame_drop::bad_magic) {
            log_error("%sdropped a frame with body length %d", kReadPlace, length);
        }
    }

private:
    CPipeEventHandler* handler_;
};

} // namespace

CReadPipeServer::CReadPipeServer(std::string pipe_name, CPipeEventHandler* handler,
                                 service_link::ReportSender report, std::function<void()> on_ended)
    : handler_(handler), on_ended_(std::move(on_ended)),
      endpoint_(kReadPlace, std::move(pipe_name), std::move(report)) {}

CReadPipeServer::~CReadPipeServer() {
    endpoint_.stop();
    running_ = false;
    if (listener_.joinable()) {
        listener_.join();
    }
}

void CReadPipeServer::start() {
    start_listener(listener_, endpoint_, kReadPlace, [this] { listen_thread(); });
}

void CReadPipeServer::listen_thread() {
    try {
        const auto stream = endpoint_.listen_and_accept();
        if (stream) {
            running_ = true;
            read_loop(*stream);
            log_debug("%sthe result connection has ended", kReadPlace);
            if (on_ended_) {
                on_ended_();
            }
        }
    } catch (const std::exception& e) {
        log_error("%s%s", kReadPlace, e.what());
    } catch (...) {
        log_error("%sunknown exception", kReadPlace);
    }
    const std::lock_guard lock(ended_mutex_);
    ended_ = true;
    ended_changed_.notify_all();
}

bool CReadPipeServer::wait_ended(std::chrono::milliseconds timeout) {
    std::unique_lock lock(ended_mutex_);
    return ended_changed_.wait_for(lock, timeout, [this] { return ended_; });
}

void CReadPipeServer::read_loop(platform::unix_stream& stream) {
    CFrameDecoder decoder;
    handler_sink sink(handler_);
    std::string buffer(kReadChunk, '\0');
    while (running_) {
        int error = 0;
        const long n = stream.read_some(buffer.data(), buffer.size(), error);
        if (n <= 0) {
            break; // the service went away, or we are stopping
        }
        decoder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), sink);
    }
}

CWritePipeServer::CWritePipeServer(std::string pipe_name, service_link::ReportSender report,
                                   std::function<void()> on_connected)
    : endpoint_(kWritePlace, std::move(pipe_name), std::move(report), std::move(on_connected)) {}

CWritePipeServer::~CWritePipeServer() {
    endpoint_.stop();
    if (listener_.joinable()) {
        listener_.join();
    }
}

void CWritePipeServer::start() {
    start_listener(listener_, endpoint_, kWritePlace, [this] { listen_thread(); });
}

void CWritePipeServer::listen_thread() {
    try {
        endpoint_.listen_and_accept(); // the stream stays with the endpoint for write()
    } catch (const std::exception& e) {
        log_error("%s%s", kWritePlace, e.what());
    } catch (...) {
        log_error("%sunknown exception", kWritePlace);
    }
}

std::size_t CWritePipeServer::write(const S_RPC_MESSAGE& message) {
    const std::lock_guard lock(write_mutex_);
    const auto stream = endpoint_.stream();
    if (!stream) {
        return 0;
    }
    std::string frame;
    try {
        frame = encode_frame(message);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int error = 0;
    return stream->write_all(frame.data(), frame.size(), error);
}

CPipeServer::CPipeServer(std::string result_pipe, std::string request_pipe,
                         CPipeEventHandler* handler, service_link::ReportSender report,
                         std::function<void()> on_request_client,
                         std::function<void()> on_result_ended)
    : handler_(handler), reader_(std::make_unique<CReadPipeServer>(
                             std::move(result_pipe), this, report, std::move(on_result_ended))),
      writer_(std::make_unique<CWritePipeServer>(std::move(request_pipe), std::move(report),
                                                 std::move(on_request_client))) {}

CPipeServer::~CPipeServer() {
    writer_.reset();
    reader_.reset();
}

void CPipeServer::start() {
    reader_->start();
    writer_->start();
}

void CPipeServer::on_pipe_message(const S_RPC_MESSAGE& message) {
    if (handler_ != nullptr) {
        handler_->on_pipe_message(message);
    }
}

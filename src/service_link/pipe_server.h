#pragma once
// The transport to the conversion service: two Unix-domain stream sockets on which this program
// listens for exactly one client each (the service, which must run as the same user). The result
// socket carries results to us, the request socket requests to the service. Every message is one
// S_RPC_MESSAGE frame.
//
// Threads: each socket has a listener thread, owned and joined by its server object. Results are
// handed to the handler on the result listener thread, one at a time in arrival order; the handler
// must return quickly (parse and queue). write() may be called from any thread.
// Nothing here throws; failures are logged on "error" and, where the service's start is at stake,
// reported as "stats/runerror".

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service_link/pipe_endpoint.h"
#include "service_link/report_sender.h"
#include "service_link/rpc_message.h"

namespace platform {
class unix_stream;
} // namespace platform

class CPipeEventHandler {
public:
    virtual ~CPipeEventHandler() = default;
    // A complete message has arrived on the result socket.
    virtual void on_pipe_message(const S_RPC_MESSAGE& message) = 0;
};

// Listens on the result socket, then reads frames until the service goes away or we stop.
class CReadPipeServer {
public:
    // `pipe_name`: the socket's path (GBK). `handler` must outlive this object. `on_ended`, if
    // set, is called on the listener thread when a connected service's stream has ended (the
    // service closed it or died, or this object is stopping it), after its last message was
    // handed on; must not throw.
    CReadPipeServer(std::string pipe_name, CPipeEventHandler* handler,
                    service_link::ReportSender report, std::function<void()> on_ended = {});
    // Ends the listener whether it is waiting for its client or reading, and joins it.
    virtual ~CReadPipeServer();
    CReadPipeServer(const CReadPipeServer&) = delete;
    CReadPipeServer& operator=(const CReadPipeServer&) = delete;

    // Starts the listener thread; returns once the socket listens (or could not be made).
    void start();

    // Waits until the listener thread has finished its work (the service went away, the socket
    // could not be made, or we stopped). True when it has within the time.
    bool wait_ended(std::chrono::milliseconds timeout);

private:
    void listen_thread();
    void read_loop(platform::unix_stream& stream);

    std::thread listener_;
    std::atomic<bool> running_{false}; // set once the client is connected; cleared to stop
    CPipeEventHandler* const handler_;
    const std::function<void()> on_ended_;
    CPipeEndpoint endpoint_; // the socket's name, its listener and the connected stream
    std::mutex ended_mutex_; // guards ended_
    std::condition_variable ended_changed_;
    bool ended_ = false;
};

// Listens on the request socket until its client has connected; then sends messages on the
// callers' threads, one whole frame at a time.
class CWritePipeServer {
public:
    // `on_connected`: see CPipeEndpoint.
    CWritePipeServer(std::string pipe_name, service_link::ReportSender report,
                     std::function<void()> on_connected = {});
    virtual ~CWritePipeServer();
    CWritePipeServer(const CWritePipeServer&) = delete;
    CWritePipeServer& operator=(const CWritePipeServer&) = delete;

    void start();

    bool wait_connected(std::chrono::milliseconds timeout) {
        return endpoint_.wait_connected(timeout);
    }

    // Sends header and body as one frame; the bytes written, 0 when no client is connected (the
    // message is lost; nothing is retried) and fewer than the frame when the client went away.
    // Concurrent writers never interleave.
    std::size_t write(const S_RPC_MESSAGE& message);

private:
    void listen_thread();

    std::thread listener_;
    CPipeEndpoint endpoint_;
    std::mutex write_mutex_; // serialises writers
};

class CPipeServer : public CPipeEventHandler {
public:
    // Nothing is created on the system until start(). `handler` must outlive this object.
    // `on_request_client` is called on the request listener thread once the service has been
    // accepted there, from when on requests reach it. `on_result_ended` is called on the result
    // listener thread when the service's result stream has ended (see CReadPipeServer).
    CPipeServer(std::string result_pipe, std::string request_pipe, CPipeEventHandler* handler,
                service_link::ReportSender report = {},
                std::function<void()> on_request_client = {},
                std::function<void()> on_result_ended = {});
    // Stops the request socket first, then the result socket; both listeners are joined.
    ~CPipeServer() override;

    // Starts the result listener, then the request listener. When it returns, both sockets accept
    // the service (unless one could not be made, which is logged).
    void start();

    std::size_t write(const S_RPC_MESSAGE& message) { return writer_->write(message); }

    // Waits until the service has connected to the request socket.
    bool wait_request_client(std::chrono::milliseconds timeout) {
        return writer_->wait_connected(timeout);
    }

    // See CReadPipeServer::wait_ended.
    bool wait_result_listener_ended(std::chrono::milliseconds timeout) {
        return reader_->wait_ended(timeout);
    }

    void on_pipe_message(const S_RPC_MESSAGE& message) override;

private:
    CPipeEventHandler* const handler_;
    std::unique_ptr<CReadPipeServer> reader_;
    std::unique_ptr<CWritePipeServer> writer_;
};

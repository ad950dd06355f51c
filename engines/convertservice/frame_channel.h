#pragma once
// Whole protocol frames over one connected socket: the service's two sockets and the link to each
// worker. read() belongs to one thread; write() may be called from any thread (writers never
// interleave); close() from any thread ends a blocked read.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/unix_socket.h"
#include "service_link/frame_decoder.h"

namespace convertservice {

class frame_channel : private IFrameSink {
public:
    explicit frame_channel(std::unique_ptr<platform::unix_stream> stream);

    // The next complete frame; nullopt once the peer has gone or the channel was closed.
    std::optional<S_RPC_MESSAGE> read();

    // False when the frame could not be written whole (the peer has gone).
    bool write(const S_RPC_MESSAGE& message);

    void close() { stream_->shutdown(); }

private:
    void on_frame(S_RPC_MESSAGE& message) override { ready_.push_back(std::move(message)); }
    void on_drop(frame_drop, std::int32_t) override {}

    std::unique_ptr<platform::unix_stream> stream_;
    CFrameDecoder decoder_;           // reader's thread only
    std::deque<S_RPC_MESSAGE> ready_; // reader's thread only
    std::mutex write_mutex_;          // serialises writers
};

} // namespace convertservice

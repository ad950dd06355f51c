#include "convertservice/frame_channel.h"

#include <array>

namespace convertservice {

frame_channel::frame_channel(std::unique_ptr<platform::unix_stream> stream)
    : stream_(std::move(stream)) {}

std::optional<S_RPC_MESSAGE> frame_channel::read() {
    std::array<char, 64 * 1024> buffer{};
    while (ready_.empty()) {
        int error = 0;
        const long got = stream_->read_some(buffer.data(), buffer.size(), error);
        if (got <= 0)
            return std::nullopt;
        decoder_.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), *this);
    }
    S_RPC_MESSAGE message = std::move(ready_.front());
    ready_.pop_front();
    return message;
}

bool frame_channel::write(const S_RPC_MESSAGE& message) {
    const std::string frame = encode_frame(message);
    const std::lock_guard lock(write_mutex_);
    int error = 0;
    return stream_->write_all(frame.data(), frame.size(), error) == frame.size();
}

} // namespace convertservice

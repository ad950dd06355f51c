#include "service_link/frame_decoder.h"

#include <algorithm>
#include <cstring>

namespace {

std::int32_t get_le32(const char* in) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) {
        bits = (bits << 8) | static_cast<unsigned char>(in[i]);
    }
    return static_cast<std::int32_t>(bits);
}

} // namespace

void CFrameDecoder::feed(std::string_view bytes, IFrameSink& sink) {
    while (!bytes.empty()) {
        if (state_ == state::header) {
            const std::size_t n = std::min(bytes.size(), kRpcHeaderSize - header_fill_);
            std::memcpy(header_.data() + header_fill_, bytes.data(), n);
            header_fill_ += n;
            bytes.remove_prefix(n);
            if (header_fill_ == kRpcHeaderSize) {
                header_fill_ = 0;
                take_header(sink);
            }
            continue;
        }
        const std::size_t n = std::min(bytes.size(), remaining_);
        if (state_ == state::body) {
            current_.body.append(bytes.data(), n);
        }
        remaining_ -= n;
        bytes.remove_prefix(n);
        if (remaining_ == 0) {
            const bool deliver = state_ == state::body;
            state_ = state::header;
            if (deliver) {
                sink.on_frame(current_);
            }
        }
    }
}

void CFrameDecoder::take_header(IFrameSink& sink) {
    if (std::memcmp(header_.data(), kRpcMagic.data(), kRpcMagic.size()) != 0) {
        sink.on_drop(frame_drop::bad_magic, 0);
        return;
    }
    current_ = S_RPC_MESSAGE{};
    std::memcpy(current_.padding.data(), header_.data() + 6, current_.padding.size());
    current_.length = get_le32(header_.data() + 8);
    current_.kind = get_le32(header_.data() + 12);
    if (current_.length < 0) {
        sink.on_drop(frame_drop::negative_length, current_.length);
        return;
    }
    if (current_.length > kRpcMaxBody) {
        remaining_ = static_cast<std::size_t>(current_.length);
        state_ = state::skip;
        sink.on_drop(frame_drop::oversize, current_.length);
        return;
    }
    if (current_.length == 0) {
        sink.on_frame(current_);
        return;
    }
    remaining_ = static_cast<std::size_t>(current_.length);
    current_.body.reserve(remaining_);
    state_ = state::body;
}

#include "service_link/rpc_message.h"

#include <cstring>

namespace {

void put_le32(char* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
    }
}

} // namespace

std::array<char, kRpcHeaderSize> encode_header(const S_RPC_MESSAGE& message) {
    std::array<char, kRpcHeaderSize> header{};
    std::memcpy(header.data(), message.magic.data(), message.magic.size());
    std::memcpy(header.data() + 6, message.padding.data(), message.padding.size());
    put_le32(header.data() + 8, message.length);
    put_le32(header.data() + 12, message.kind);
    return header;
}

std::string encode_frame(const S_RPC_MESSAGE& message) {
    const auto header = encode_header(message);
    std::string frame;
    frame.reserve(header.size() + message.body.size());
    frame.append(header.data(), header.size());
    frame.append(message.body);
    return frame;
}

S_RPC_MESSAGE make_message(std::int32_t kind, std::string body) {
    S_RPC_MESSAGE message;
    message.kind = kind;
    message.length = static_cast<std::int32_t>(body.size());
    message.body = std::move(body);
    return message;
}

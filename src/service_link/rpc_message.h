#pragma once
// The frame that travels on both service sockets: a 16-byte header ("tessal", two zero bytes, the
// body length and the kind as little-endian signed 32-bit numbers) followed by the JSON body.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kRpcMagic = "tessal";
inline constexpr std::size_t kRpcHeaderSize = 16;
// The largest body a receiver accepts: the size of the socket buffers the protocol was made for.
inline constexpr std::int32_t kRpcMaxBody = 32 * 1024 * 1024;

// Kinds of a frame on the result socket; requests always carry kFinalResult (0).
inline constexpr std::int32_t kFinalResult = 0;
inline constexpr std::int32_t kProgressNotice = 1;

struct S_RPC_MESSAGE {
    std::array<char, 6> magic{'t', 'e', 's', 's', 'a', 'l'};
    std::array<char, 2> padding{};
    std::int32_t length = 0; // body bytes that follow the header; set together with body
    std::int32_t kind = 0;
    std::string body; // raw bytes, no terminating zero
};

// The 16 header bytes of a message as they go on the wire (length as stored, not recomputed).
std::array<char, kRpcHeaderSize> encode_header(const S_RPC_MESSAGE& message);

// The whole frame: header followed by the body.
std::string encode_frame(const S_RPC_MESSAGE& message);

// A message with the given kind and body, length set from the body.
S_RPC_MESSAGE make_message(std::int32_t kind, std::string body);

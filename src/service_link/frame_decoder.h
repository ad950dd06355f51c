#pragma once
// Cuts the byte stream of the result socket into messages. A pure state machine with no I/O, so
// that any split of any byte sequence can be fed to it (the socket reader and the fuzz tests both
// do). Not thread-safe: one decoder belongs to one reading thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service_link/rpc_message.h"

// Why a frame was thrown away.
enum class frame_drop {
    bad_magic,       // the 16 bytes were not a header; the next 16 bytes are read as a header
    negative_length, // header dropped; nothing else consumed
    oversize,        // length above kRpcMaxBody: header dropped and the announced body skipped
};

class IFrameSink {
public:
    virtual ~IFrameSink() = default;
    // A complete message (body exactly `length` bytes). May be moved from.
    virtual void on_frame(S_RPC_MESSAGE& message) = 0;
    virtual void on_drop(frame_drop reason, std::int32_t length) = 0;
};

class CFrameDecoder {
public:
    // Consumes every byte; reports complete messages and drops in stream order. A message is
    // reported only when all of its bytes have arrived. Never holds more than kRpcMaxBody body
    // bytes; the body of an oversize frame is skipped without being stored.
    void feed(std::string_view bytes, IFrameSink& sink);

    // True between frames (nothing of a partial frame is held).
    bool at_boundary() const { return state_ == state::header && header_fill_ == 0; }

private:
    enum class state { header, body, skip };

    void take_header(IFrameSink& sink);

    state state_ = state::header;
    std::array<char, kRpcHeaderSize> header_{};
    std::size_t header_fill_ = 0;
    S_RPC_MESSAGE current_;
    std::size_t remaining_ = 0; // body bytes still to store or to skip
};

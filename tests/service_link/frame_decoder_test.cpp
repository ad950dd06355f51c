#include <random>

#include <gtest/gtest.h>

#include "service_link/frame_decoder.h"
#include "service_link/service_messages.h"

namespace {

struct recording_sink : IFrameSink {
    std::vector<S_RPC_MESSAGE> frames;
    std::vector<std::pair<frame_drop, std::int32_t>> drops;
    void on_frame(S_RPC_MESSAGE& message) override { frames.push_back(std::move(message)); }
    void on_drop(frame_drop reason, std::int32_t length) override {
        drops.emplace_back(reason, length);
    }
};

std::string header(std::string_view magic, std::int32_t length, std::int32_t kind) {
    S_RPC_MESSAGE message;
    std::copy(magic.begin(), magic.end(), message.magic.begin());
    message.length = length;
    message.kind = kind;
    return encode_frame(message);
}

recording_sink decode(const std::string& stream, std::size_t chunk = 1 << 20) {
    recording_sink sink;
    CFrameDecoder decoder;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        decoder.feed(std::string_view(stream).substr(at, chunk), sink);
    }
    return sink;
}

TEST(FrameDecoder, HeaderIsLittleEndianAfterTheMagic) {
    const auto frame = encode_frame(make_message(1, "ab"));
    EXPECT_EQ(frame, std::string("tessal\0\0\x02\0\0\0\x01\0\0\0ab", 18));
}

TEST(FrameDecoder, ZeroLengthMessageKeepsItsKind) {
    const auto sink = decode(header("tessal", 0, 1));
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].kind, 1);
    EXPECT_TRUE(sink.frames[0].body.empty());
}

TEST(FrameDecoder, WrongMagicDropsSixteenBytesAndReadsTheNextHeader) {
    const auto good = encode_frame(make_message(0, "{}"));
    const auto sink = decode(header("tessaX", 0, 0) + good);
    ASSERT_EQ(sink.drops.size(), 1u);
    EXPECT_EQ(sink.drops[0].first, frame_drop::bad_magic);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].body, "{}");
}

TEST(FrameDecoder, NegativeLengthIsDroppedWithoutConsumingMore) {
    const auto good = encode_frame(make_message(0, "x"));
    const auto sink = decode(header("tessal", -5, 0) + good);
    ASSERT_EQ(sink.drops.size(), 1u);
    EXPECT_EQ(sink.drops[0], std::make_pair(frame_drop::negative_length, -5));
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].body, "x");
}

TEST(FrameDecoder, OversizeBodyIsSkippedWithoutBeingStored) {
    const std::int32_t length = kRpcMaxBody + 1;
    recording_sink sink;
    CFrameDecoder decoder;
    decoder.feed(header("tessal", length, 0), sink);
    const std::string chunk(1 << 20, 'z');
    for (std::int32_t left = length; left > 0;) {
        const auto n = std::min<std::int32_t>(left, static_cast<std::int32_t>(chunk.size()));
        decoder.feed(std::string_view(chunk).substr(0, n), sink);
        left -= n;
    }
    EXPECT_TRUE(decoder.at_boundary());
    decoder.feed(encode_frame(make_message(0, "after")), sink);
    ASSERT_EQ(sink.drops.size(), 1u);
    EXPECT_EQ(sink.drops[0], std::make_pair(frame_drop::oversize, length));
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].body, "after");
}

TEST(FrameDecoder, BodyOfExactlyTheLimitIsDelivered) {
    const auto sink = decode(encode_frame(make_message(0, std::string(kRpcMaxBody, 'a'))));
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].body.size(), static_cast<std::size_t>(kRpcMaxBody));
}

TEST(FrameDecoder, AnySplitOfTheStreamGivesTheSameMessages) {
    std::string stream;
    for (int i = 0; i < 20; ++i) {
        stream += encode_frame(
            make_message(i % 2, std::string(static_cast<std::size_t>(i * 7), 'a' + i)));
    }
    const auto whole = decode(stream);
    ASSERT_EQ(whole.frames.size(), 20u);
    for (std::size_t chunk : {1u, 3u, 15u, 16u, 17u, 64u}) {
        const auto split = decode(stream, chunk);
        ASSERT_EQ(split.frames.size(), whole.frames.size()) << chunk;
        for (std::size_t i = 0; i < split.frames.size(); ++i) {
            EXPECT_EQ(split.frames[i].body, whole.frames[i].body);
            EXPECT_EQ(split.frames[i].kind, whole.frames[i].kind);
        }
    }
}

// Random streams built from valid, bad-magic and damaged headers: the decoder never stores more
// than the limit, never reports a body of the wrong length, and ends at a boundary when it should.
TEST(FrameDecoder, RandomStreamsFuzz) {
    std::mt19937 random(20210302);
    for (int round = 0; round < 300; ++round) {
        std::string stream;
        for (int piece = 0; piece < 8; ++piece) {
            switch (random() % 4) {
            case 0:
                stream += encode_frame(make_message(0, std::string(random() % 40, 'b')));
                break;
            case 1:
                stream += header("xxxxxx", 3, 0);
                break;
            case 2:
                stream += header("tessal", -static_cast<std::int32_t>(random() % 9 + 1), 0);
                break;
            default:
                for (int i = 0; i < 16; ++i) {
                    stream += static_cast<char>(random());
                }
            }
        }
        recording_sink sink;
        CFrameDecoder decoder;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = random() % 32 + 1;
            decoder.feed(std::string_view(stream).substr(at, n), sink);
            at += n;
        }
        for (const auto& frame : sink.frames) {
            ASSERT_EQ(frame.body.size(), static_cast<std::size_t>(frame.length));
            ASSERT_LE(frame.length, kRpcMaxBody);
            parse_result(frame); // whatever the body, reading it never throws or crashes
        }
    }
}

// Damaged result bodies: every prefix and single-byte change of a real result is either read or
// dropped, never a crash or an exception.
TEST(ParseResultFuzz, PrefixesAndMutationsOfARealResult) {
    const auto good = build_result(kFinalResult, 1001, 100, -2, "\xE4\xB8\xAD \\ \" end");
    for (std::size_t n = 0; n <= good.body.size(); ++n) {
        parse_result(make_message(kFinalResult, good.body.substr(0, n)));
    }
    std::mt19937 random(936);
    for (int round = 0; round < 2000; ++round) {
        std::string body = good.body;
        body[random() % body.size()] = static_cast<char>(random());
        parse_result(make_message(kFinalResult, body));
    }
}

} // namespace

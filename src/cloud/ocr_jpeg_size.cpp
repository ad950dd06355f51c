/*
 * Walks the JPEG marker segments from the start-of-image marker to the first frame header and
 * reads its height and width. jpeg_file_size reads the whole file into memory and hands it to the
 * same walk.
 */
#include "cloud/ocr_jpeg_size.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "platform/encoding.h"

namespace cloud {
namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;

unsigned byte_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

unsigned word_at(std::string_view bytes, std::size_t at) {
    // Big-endian: bytes 0x01 0x2C give 300.
    return byte_at(bytes, at) << 8 | byte_at(bytes, at + 1);
}

// Frame headers: C0-CF except C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding).
bool is_frame_header(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers without a length: the restart markers and TEM.
bool is_standalone(unsigned marker) {
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;
}

bool ends_with_end_of_image(std::string_view bytes) {
    const auto n = bytes.size();
    // At least four bytes are needed so that the start and end markers cannot overlap.
    return n >= 4 && byte_at(bytes, n - 2) == kMarker && byte_at(bytes, n - 1) == kEndOfImage;
}

} // namespace

std::optional<ImageSize> jpeg_size(std::string_view bytes) {
    if (bytes.size() < 4 || byte_at(bytes, 0) != kMarker || byte_at(bytes, 1) != kStartOfImage ||
        !ends_with_end_of_image(bytes))
        return std::nullopt;
    std::size_t at = 2;
    // Four bytes are needed to read a marker and its length word.
    while (at + 4 <= bytes.size()) {
        if (byte_at(bytes, at) != kMarker)
            return std::nullopt;
        const unsigned marker = byte_at(bytes, at + 1);
        // After 0xFF 0xFF, the second 0xFF is taken as the start of the marker.
        if (marker == kMarker) { // fill byte
            ++at;
            continue;
        }
        if (is_standalone(marker)) {
            at += 2;
            continue;
        }
        if (marker == kStartOfScan || marker == kEndOfImage || marker == kStartOfImage)
            return std::nullopt; // image data before any frame header
        // The length counts its own two bytes but not the marker: an APP0 segment at 2 with length
        // 16 puts the next marker at 2 + 2 + 16 = 20.
        const std::size_t length = word_at(bytes, at + 2);
        if (length < 2 || at + 2 + length > bytes.size())
            return std::nullopt;
        if (is_frame_header(marker)) {
            if (length < 8)
                return std::nullopt;
            // A frame header holds precision at +4, height at +5 and width at +7; length >= 8
            // together with the bounds check above keeps these reads inside the buffer.
            const int height = static_cast<int>(word_at(bytes, at + 5));
            const int width = static_cast<int>(word_at(bytes, at + 7));
            if (width == 0 || height == 0)
                return std::nullopt;
            return ImageSize{width, height};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<ImageSize> jpeg_file_size(const std::string& path) {
    try {
        std::ifstream in(platform::native_path(path), std::ios::binary);
        if (!in)
            return std::nullopt;
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        return jpeg_size(bytes);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace cloud

#include "support/solid_png.h"

#include <cstdint>
#include <stdexcept>

namespace test_support {

namespace {

std::string big_endian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string png_chunk(const std::string& type, const std::string& data) {
    return big_endian(static_cast<std::uint32_t>(data.size())) + type + data +
           big_endian(crc32(type + data));
}

} // namespace

std::string solid_png(int width, int height, const std::string& pixel) {
    if (pixel.size() != 1 && pixel.size() != 3)
        throw std::invalid_argument("a pixel is one grey byte or three colour bytes");
    std::string pixels;
    for (int y = 0; y < height; ++y) {
        pixels += '\0'; // no filter
        for (int x = 0; x < width; ++x)
            pixels += pixel;
    }
    if (pixels.size() > 0xFFFF)
        throw std::invalid_argument("too many pixels for one stored deflate block");
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const unsigned char byte : pixels) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const auto size = static_cast<std::uint16_t>(pixels.size());
    std::string zlib = {'\x78',
                        '\x01',
                        '\x01',
                        static_cast<char>(size & 0xFF),
                        static_cast<char>(size >> 8),
                        static_cast<char>(~size & 0xFF),
                        static_cast<char>((~size >> 8) & 0xFF)};
    zlib += pixels + big_endian((b << 16) | a);
    const char colour_type = pixel.size() == 1 ? '\x00' : '\x02';
    const std::string header = big_endian(static_cast<std::uint32_t>(width)) +
                               big_endian(static_cast<std::uint32_t>(height)) + '\x08' +
                               colour_type + std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
           png_chunk("IDAT", zlib) + png_chunk("IEND", "");
}

} // namespace test_support

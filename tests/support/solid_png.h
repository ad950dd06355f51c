#pragma once
// Small PNG images for tests, written without an image library.

#include <string>

namespace test_support {

// The bytes of a width x height PNG of one colour: `pixel` is one byte (grey) or three (red,
// green, blue). The pixels stand in one stored (uncompressed) deflate block, so width and height
// must keep them under 64 KiB.
std::string solid_png(int width, int height, const std::string& pixel);

} // namespace test_support

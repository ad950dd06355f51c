#pragma once
// Page images: read from files into grey pixels, handed to Leptonica, written for the recogniser.

#include <filesystem>
#include <optional>

#include "recognition/recognition.h"

struct Pix;

namespace recognition {

// An image file (any format Leptonica reads) as 8-bit grey; its resolution, or 300 dpi when the
// file does not say. Empty when it cannot be read.
std::optional<GrayImage> load_gray(const std::filesystem::path& image);

// A Leptonica copy of the pixels (8 bpp, the image's resolution); null when out of memory.
// The caller destroys it with pixDestroy.
Pix* to_pix(const GrayImage& image);

// A binary PGM (P5) of the image, written whole; false when it cannot be written.
bool write_pgm(const GrayImage& image, const std::filesystem::path& file);

} // namespace recognition

#pragma once
// A page image made ready for recognition and layout: read as 8-bit grey, turned level when it
// was scanned at a slant, and its ruling lines found and painted out.
//
// Pure functions of their inputs; any thread. Nothing throws but std::bad_alloc.

#include <filesystem>
#include <optional>
#include <string>

#include "ocrdoc/pix_handle.h"
#include "ocrdoc/ruling_lines.h"

namespace ocrdoc {

// Larger images are refused: a decoded page of this many pixels is already 150 MB of grey.
constexpr long long kMostPixels = 150'000'000;

struct PageImage {
    PixPtr gray; // 8 bpp
    double dpi = 300;
};

// Reads a JPEG or PNG file (a native path) as grey. The resolution is the file's own when it
// names a plausible one (72 to 1200 dpi, and the page at most 17 inches wide: cameras write 72 dpi
// into every photograph), else the one that makes the page as wide as A4. Empty with `error` set
// when the file cannot be read or is too large.
std::optional<PageImage> read_page_image(const std::filesystem::path& file, std::string& error);

struct PreparedPage {
    PixPtr gray; // level, ruling lines painted out
    double dpi = 300;
    double skew = 0; // degrees the page was turned by to make it level
    RulingLines rules;
};

// Measures the slant from the page's lines of ink and turns the page level (when the slant is
// measured with confidence and is at least a tenth of a degree), then finds the ruling lines on
// the level page and paints them out.
PreparedPage prepare_page(PageImage page);

// Black-and-white copy of a grey page (ink set) at a fixed threshold.
PixPtr binary_of(Pix* gray);

} // namespace ocrdoc

#pragma once
// What recognition and the page image give for one scanned page, before any layout: the text
// lines with their pixel boxes, and the ruling lines found on the image. Coordinates are pixels
// of the (deskewed) page image, origin top-left, right and bottom exclusive.

#include <string>
#include <vector>

namespace ocrdoc {

struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct ScannedLine {
    std::string text; // UTF-8
    PixelBox box;
    float confidence = 1; // 0..1
};

// A long thin dark run: a table's ruling line, horizontal or vertical.
struct RulingLine {
    PixelBox box;
    bool horizontal = true;
};

struct ScannedPage {
    int number = 1; // 1-based, in the order the pages were given
    int width = 0;  // of the page image, in pixels
    int height = 0;
    double dpi = 300;
    std::vector<ScannedLine> lines; // in the recogniser's reading order
    std::vector<RulingLine> rules;
};

} // namespace ocrdoc

#pragma once
// The ruling lines of a page image: long, thin, dark runs, horizontal and vertical, as tables are
// drawn. Found on a black-and-white image by morphology: a short closing mends the gaps noise
// makes in a line, an opening with a long thin brick keeps only runs at least that long, and what
// is left must be thin for its length. Text does not pass: letters are far shorter than the
// bricks, and a heading's tall strokes are too thick for their length.
//
// Pure functions of their images; any thread. Nothing throws.

#include <vector>

#include "ocrdoc/pix_handle.h"
#include "ocrdoc/scanned_page.h"

namespace ocrdoc {

struct RulingLines {
    std::vector<RulingLine> lines;
    PixPtr ink; // 1 bpp, the image's size: the pixels of the lines (null when none were found)
};

// binary: 1 bpp, ink set. dpi sets the shortest line (0.4 inch across, 0.25 inch down: a table
// row's height) and the thickest (1/20 inch).
RulingLines find_ruling_lines(Pix* binary, double dpi);

// Paints the lines' pixels, grown by a pixel or two, white on an 8-bit grey image, so that the
// recogniser reads the cells' text without the rules through and beside it.
void erase_ruling_lines(Pix* gray, const RulingLines& found);

} // namespace ocrdoc

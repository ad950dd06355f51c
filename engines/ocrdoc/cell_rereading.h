#pragma once
// A second look at the cells of ruled tables: a cell the page's reading left empty although it
// holds ink, or read with little confidence, is read again by itself. Recognisers drop short,
// lonely pieces of text (a number alone in its cell) and misread them in noise, where a reading
// of the cell alone, at its size and at half of it, does better.
//
// Called on a page's worker thread with that thread's reader.

#include <functional>
#include <string>
#include <vector>

#include "ocrdoc/pix_handle.h"
#include "ocrdoc/scanned_page.h"

namespace ocrdoc {

// Reads one cell image: its lines with boxes in the cell image's pixels. Returns an exit code.
using CellReader = std::function<int(Pix* cell, ScannedPage& lines, std::string& error)>;

struct DoubtfulCell {
    PixelBox box;              // the cell between its rules, in page pixels
    std::vector<size_t> lines; // indexes of the page's lines whose centres lie in it
    float confidence = 0;      // the lowest of theirs; 0 when there are none
};

// The cells of the page's ruled tables that hold no line or a line read with less confidence
// than 0.7.
std::vector<DoubtfulCell> doubtful_cells(const ScannedPage& page);

// Reads each doubtful cell of `gray` (the page as it was recognised) that holds ink, and when the
// new reading is more confident, puts its lines (moved to page pixels) in place of the cell's.
// Returns the first failure's exit code.
int reread_doubtful_cells(Pix* gray, ScannedPage& page, const CellReader& read, std::string& error);

} // namespace ocrdoc

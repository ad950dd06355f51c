#pragma once
// A second look at the cells of ruled tables that the page's reading left empty although they
// hold ink: recognisers drop short, lonely pieces of text (a number alone in its cell), which a
// reading of the cell by itself finds.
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

// The cells of the page's ruled tables that no recognised line falls in, in pixels of the page.
std::vector<PixelBox> empty_cells(const ScannedPage& page);

// Reads each empty cell of `gray` (the page as it was recognised) that holds ink, and adds the
// lines found to the page, moved to page pixels. Returns the first failure's exit code.
int read_empty_cells(Pix* gray, ScannedPage& page, const CellReader& read, std::string& error);

} // namespace ocrdoc

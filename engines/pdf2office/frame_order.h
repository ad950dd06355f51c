#pragma once
// The order in which a keep-layout page's lines are written. Each line is a frame at its place, so
// the order does not show, but a reader that follows the text (search, copy, a screen reader, a
// flowing view) meets the lines in it. The PDF's own order may put a side note in the middle of the
// paragraph it stands beside; such a note waits for the paragraph's end.

#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// Indices into page.lines: the PDF's order, but a line in the margin (left or right of every
// column of text: paragraphs at least 0.4 of the page wide) that comes between two lines of such a
// paragraph follows the paragraph's last line.
std::vector<size_t> frame_order(const page_layout& page);

} // namespace pdf2office

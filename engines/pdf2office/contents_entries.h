#pragma once
// Entries of a table of contents: a number, a title, dot leaders and a page number set on one
// baseline with wide gaps come apart into pieces when lines are cut at gaps; joined again, each
// entry reads as one line and the reading order cannot tear it into columns.

#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// Joins, on each baseline, a piece with dot leaders to the title just left of it, the heading
// number left of that and the page number right of it. Other pieces stay as they are.
void join_contents_entries(std::vector<text_line>& lines);

} // namespace pdf2office

#pragma once
// Tables that a page end cut: the part at the top of the next page joins the part at the bottom
// of the page before, so Word holds one table that breaks where Word's pages break.

#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// Joins a table that ends a page with a table that starts the next page when both have the same
// columns: as many, ruled or not alike, and at the same places (for ruled tables the outer edges
// suffice: columns set apart by text gaps move with the text of each page). A header row printed
// again on the new page is dropped and marked to repeat; a one-line caption repeated over the
// continued part (its first two words those of the caption over the first part) is dropped too.
// The joined page is marked as continuing the one before.
void join_continued_tables(std::vector<page_layout>& pages);

} // namespace pdf2office

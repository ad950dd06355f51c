#pragma once
// Page furniture: running heads, page numbers and running feet, and footnotes. Left in the text
// they glue a page number to the first paragraph of the next page and cut sentences that run on
// over a page end, so they are taken out before the reading order and paragraphs are made.

#include <string>
#include <string_view>
#include <vector>

#include "pdf2office/raw_page.h"

namespace pdf2office {

// Moves the lines of the page's top and bottom bands that stand apart from the text into
// page.head and page.foot (rows of pieces), and footnotes (small type at the foot of the text,
// starting with a note mark) into page.notes. Only candidates: settle_furniture decides.
// A row between two horizontal rules (a table's row) is never taken.
void take_furniture(std::vector<text_line>& lines, const std::vector<rule_segment>& rules,
                    page_layout& page);

// Over the whole document: a band row is furniture when it is a page number or its text, or the
// text of one of its pieces (digits aside), comes back on other pages; other rows go back into the
// blocks, at the top or the foot.
void settle_furniture(std::vector<page_layout>& pages);

// "12", "xiv", "- 3 -", "Page 3", "3 / 10", "3 of 10".
bool page_number_text(std::string_view text);

// The note mark a footnote starts with ("1", "∗", "†"...), or empty.
std::string note_mark(const paragraph& note);

} // namespace pdf2office

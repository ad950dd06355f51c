#pragma once
// Lines of one column to paragraphs, and the kinds of paragraphs: headings by size and weight
// relative to the document's body text, bulleted and numbered list items.

#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// lines: one column's lines, top to bottom. A paragraph ends at a wider line gap, a change of
// size or weight, an indented first line, a list marker, or a line that stops short although the
// next line's first word would have fitted.
// With code_apart, each line set in a monospaced font is a preformatted paragraph of its own:
// a line of a code listing in a document whose text is set in a proportional font.
// Pieces of one row cut apart at wide gaps go on one line of one paragraph (a tab for a wide
// gap) unless rows_apart: a slide's pieces stand where they stand.
std::vector<paragraph> paragraphs_of(const std::vector<text_line>& lines, bool code_apart = false,
                                     bool rows_apart = false);

// Settles which of the pages' head, foot and note candidates are furniture (the others go back
// into the blocks), joins paragraphs that a column or (with join_pages) a page end cut in two,
// then sets heading kinds and levels over the whole document, and list kinds (removing the
// markers). Outputs that keep each page's text on its page (a slide, a sheet's page with its
// notes at its foot) read without join_pages.
void classify_paragraphs(std::vector<page_layout>& pages, bool join_pages = true);

} // namespace pdf2office

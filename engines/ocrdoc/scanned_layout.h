#pragma once
// Scanned pages to the layout model of engines/pdf2office, so that its analysis (ruled tables,
// reading order, paragraphs, headings) and its Word and Excel writers serve recognised text as
// they serve a PDF's text.
//
// Pure functions; any thread.

#include <vector>

#include "ocrdoc/scanned_page.h"
#include "pdf2office/page_model.h"
#include "pdf2office/raw_page.h"

namespace ocrdoc {

// One page as the PDF reader would give it: text lines in points (size from the line heights,
// weight unknown), a line crossed by a vertical ruling line cut there (so that each table cell
// gets its own text), lines recognised with too little confidence to be text left out, and the
// ruling lines as rules.
pdf2office::raw_page raw_page_of(const ScannedPage& page);

// Every page analysed, then the paragraphs classified over the whole document.
std::vector<pdf2office::page_layout> layout_of(const std::vector<ScannedPage>& pages);

// The body text's font size in points for a page's lines: line boxes vary with the letters they
// hold (descenders, capitals), so the lines of ordinary height share one size and only lines
// clearly taller get sizes of their own, clustered so that one heading level has one size.
std::vector<double> line_sizes(const std::vector<ScannedLine>& lines, double dpi);

} // namespace ocrdoc

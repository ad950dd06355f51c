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

// The x positions where vertical rules cross a line's middle well inside its box, left to right.
std::vector<int> crossing_rules(const ScannedLine& line, const std::vector<RulingLine>& rules);

// A line cut at the x positions `cuts`: its characters shared out in proportion to `weights` (one
// for each of the cuts + 1 pieces: their widths, or the widths of the ink in them), each cut moved
// to a blank near it. A piece's box is boxes[i] when given (and not empty), else the line's box
// between its cuts. Pieces without text are left out.
std::vector<ScannedLine> cut_line(const ScannedLine& line, const std::vector<int>& cuts,
                                  const std::vector<double>& weights,
                                  const std::vector<PixelBox>& boxes = {});

// Every page analysed, then the paragraphs classified over the whole document.
std::vector<pdf2office::page_layout> layout_of(const std::vector<ScannedPage>& pages);

// The body text's font size in points for a page's lines: line boxes vary with the letters they
// hold (descenders, capitals), so the lines of ordinary height share one size and only lines
// clearly taller get sizes of their own, clustered so that one heading level has one size.
std::vector<double> line_sizes(const std::vector<ScannedLine>& lines, double dpi);

} // namespace ocrdoc

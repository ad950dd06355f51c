#pragma once
// Reading order of a slide. A slide's figure (a matrix, the labels of a diagram, a formula set
// beside its words) is a cluster of small pieces of text that the page wrote one after the other;
// the cuts along white space of the reading order would read it row band by row band and take
// labels from one box into the next. Such a figure is read as one item in the order the page
// wrote its pieces, and placed among the slide's other text as a whole.

#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// Figures among lines (given in the order the page wrote them): each a list of line indices in
// that order. A figure is a run of at least three consecutive short lines (a few words each),
// each near the ones before, with two of them side by side on a row, whose place (the box around
// them) takes in no other item (items[0, lines.size()) are the lines' areas, then tables and
// pictures).
std::vector<std::vector<size_t>> slide_figures(const std::vector<text_line>& lines,
                                               const std::vector<box>& items);

// reading_order (reading_order.h) over items, where items[0, lines.size()) are the lines' areas,
// with each figure among the lines read as one item in the page's order.
std::vector<std::vector<size_t>> slide_reading_order(const std::vector<text_line>& lines,
                                                     const std::vector<box>& items,
                                                     const std::vector<bool>& fixed_pitch);

} // namespace pdf2office

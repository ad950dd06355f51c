#pragma once
// Reading order by recursive cuts along white space: a page region splits into columns where a
// vertical band of white space crosses all of it, otherwise into slices along horizontal bands.
// Neighbouring slices that share a column gutter are read as one region, so two columns under a
// full-width heading are read column by column. Rows of pieces are read left to right, unless
// the rows' pieces form two blocks that the page wrote one after the other, in different kinds of
// type or apart by a wide gutter (a listing beside its typeset output): those are read as columns.

#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// Groups of item indices in reading order; within a group, items are one column's run of text
// read top to bottom. Items are given in the order the page wrote them; fixed_pitch, when given,
// holds for each item whether it is set in a monospaced font.
std::vector<std::vector<size_t>> reading_order(const std::vector<box>& items,
                                               const std::vector<bool>& fixed_pitch = {});

} // namespace pdf2office

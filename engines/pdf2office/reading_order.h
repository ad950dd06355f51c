#pragma once
// Reading order by recursive cuts along white space: a page region splits into columns where a
// vertical band of white space crosses all of it, otherwise into slices along horizontal bands.
// Neighbouring slices that share a column gutter are read as one region, so two columns under a
// full-width heading are read column by column.

#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// Groups of item indices in reading order; within a group, items are one column's run of text
// read top to bottom.
std::vector<std::vector<size_t>> reading_order(const std::vector<box>& items);

} // namespace pdf2office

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

// Items read as one block wherever they stand: the lines of a framed listing with the line
// numbers in its margin. area: the frame round them (empty when there is none); items inside it
// decide whether the block is one run of text.
struct item_block {
    box area;
    std::vector<size_t> items;
};

// Groups of item indices in reading order; within a group, items are one column's run of text
// read top to bottom. Items are given in the order the page wrote them; fixed_pitch, when given,
// holds for each item whether it is set in a monospaced font. The items of a block come one after
// the other, top to bottom, each row left to right. Items from index `written` on (tables,
// pictures) have no place in the order the page wrote its text and never decide by it.
std::vector<std::vector<size_t>> reading_order(const std::vector<box>& items,
                                               const std::vector<bool>& fixed_pitch = {},
                                               const std::vector<item_block>& blocks = {},
                                               size_t written = static_cast<size_t>(-1));

} // namespace pdf2office

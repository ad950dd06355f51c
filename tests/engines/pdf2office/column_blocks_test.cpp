// Blocks side by side that the page wrote one after the other: a table of contents in two columns
// a few spaces apart, and two tables side by side under their captions, are read block by block;
// rows written in turns, and a strip of numbers written before its lines, stay rows. Side notes
// set against the text are read before the paragraph they stand at.
#include <vector>

#include <gtest/gtest.h>

#include "pdf2office/reading_order.h"

namespace {

using pdf2office::box;

std::vector<size_t> order_of(const std::vector<box>& items,
                             size_t written = static_cast<size_t>(-1)) {
    std::vector<size_t> order;
    for (const auto& g : pdf2office::reading_order(items, {}, {}, written))
        order.insert(order.end(), g.begin(), g.end());
    return order;
}

TEST(ColumnBlocks, BlocksWrittenOneAfterTheOtherAreReadBlockByBlock) {
    struct case_t {
        const char* what;
        std::vector<box> items;
        size_t written;
        std::vector<size_t> want;
    };
    const case_t cases[] = {
        {"a contents page's two columns 10 pt apart, a heading under them",
         {{130.5, 68.1, 316.9, 85.2},
          {326.2, 68.1, 336.7, 85.2},
          {130.5, 93.7, 309.0, 110.6},
          {326.2, 93.7, 336.7, 110.6},
          {130.5, 119.3, 214.5, 136.2},
          {326.2, 119.3, 336.7, 136.2},
          {346.6, 68.1, 430.6, 85.0},
          {542.3, 68.1, 552.8, 85.0},
          {346.6, 97.4, 388.6, 107.9},
          {537.0, 93.7, 552.8, 110.6},
          {346.6, 123.0, 388.6, 133.5},
          {537.0, 119.3, 552.8, 136.2},
          {130.5, 180.6, 175.5, 204.7},
          {190.5, 185.9, 220.5, 200.9},
          {130.5, 245.0, 552.8, 264.6}},
         static_cast<size_t>(-1),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"two tables side by side 13 pt apart, each under its caption",
         {{185.9, 558.7, 204.2, 575.6},
          {214.7, 562.4, 256.7, 572.9},
          {370.7, 558.7, 389.1, 575.6},
          {399.6, 562.4, 494.1, 572.9},
          {130.5, 720, 552.8, 735},
          {136.8, 582.9, 305.8, 709.8},
          {319.3, 582.9, 545.6, 645.1}},
         5,
         {0, 1, 5, 2, 3, 6, 4}},
        {"a table's rows written in turns under a paragraph, 10 pt between its columns",
         {{130.5, 100, 300, 112},
          {310, 100, 500, 112},
          {130.5, 114, 300, 126},
          {310, 114, 500, 126},
          {130.5, 128, 300, 140},
          {310, 128, 500, 140},
          {130.5, 80, 500, 92}},
         static_cast<size_t>(-1),
         {6, 0, 1, 2, 3, 4, 5}},
        {"line numbers under a paragraph written before their lines",
         {{120, 100, 126, 112},
          {120, 114, 126, 126},
          {120, 128, 126, 140},
          {134, 100, 400, 112},
          {134, 114, 380, 126},
          {134, 128, 420, 140},
          {120, 80, 420, 92}},
         static_cast<size_t>(-1),
         {6, 0, 3, 1, 4, 2, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(order_of(c.items, c.written), c.want) << c.what;
}

// Option names in the left margin, 5 pt from the text, written after the entry they stand beside:
// read as one run before the paragraph they stand at, not as pieces of its rows. A lone word out
// in the margin is left to the cuts.
TEST(ColumnBlocks, SideNotesAgainstTheTextAreReadBeforeTheParagraphBesideThem) {
    const std::vector<box> items{{130.5, 66.3, 205.5, 85.6},   {130.5, 107.1, 234.5, 120.5},
                                 {130.5, 127.4, 552.8, 142.5}, {130.5, 144.7, 552.8, 159.0},
                                 {130.5, 160.0, 552.8, 175.0}, {5.6, 107.2, 71.8, 120.1},
                                 {120.3, 96.1, 125.5, 132.5},  {5.6, 118.0, 85.9, 130.9},
                                 {120.3, 106.9, 125.5, 143.3}, {76.7, 150.4, 125.5, 159.7}};
    EXPECT_EQ(order_of(items), (std::vector<size_t>{0, 5, 6, 7, 8, 9, 1, 2, 3, 4}));
}

} // namespace

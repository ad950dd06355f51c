#pragma once
// Reading order of the lines of a page, from their boxes alone, for engines that find lines
// without ordering them.
//
// Line a comes before line b when a is above b and they share some width (one column), or when a
// lies wholly left of b and nothing lies between them from top to bottom that spans both (a line
// of text or a ruled line across both): so a page is read column by column, a heading across the
// columns ends the columns above it, and a ruled table is read row by row. Lines that nothing
// orders are taken top first. Pure functions; no threads.

#include <vector>

#include "recognition/recognition.h"

namespace recognition {

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

void put_in_reading_order(std::vector<TextLine>& lines, const std::vector<Box>& rules);

// Horizontal ruled lines of a page (table rules, underlines), found as long dark runs.
std::vector<Box> find_rules(const GrayImage& page);

} // namespace recognition

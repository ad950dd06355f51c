#pragma once
// Tables drawn with ruling lines: a connected set of horizontal and vertical rules makes a grid;
// a missing rule between two grid cells merges them. Between two vertical rules, text set in
// separate columns adds columns of its own (a table often rules only some of its columns); there
// a piece of text that runs over the boundary merges the cells it covers. Text lines go to the
// cell holding their centre.

#include <vector>

#include "pdf2office/raw_page.h"

namespace pdf2office {

struct table_cells_text {
    table grid;
    std::vector<std::vector<text_line>> cell_lines; // per covering cell, in grid.cells order
};

// Finds the ruled tables of a page and moves the text lines inside them out of lines.
std::vector<table_cells_text> take_ruled_tables(const std::vector<rule_segment>& rules,
                                                std::vector<text_line>& lines);

// Index of the covering cell of grid position (row, col), -1 when none.
int cell_at(const table& grid, int row, int col);

// Row or column index of a coordinate between edges, -1 outside.
int slot_of(const std::vector<double>& edges, double v);

} // namespace pdf2office

#pragma once
// Tables without rules, found from the alignment of text: consecutive rows that each hold two
// or more separate pieces of text whose x ranges line up in the same columns.

#include <vector>

#include "pdf2office/ruled_tables.h"

namespace pdf2office {

// Finds such tables and moves their text lines out of lines. page_width keeps two-column body
// text (two wide pieces per row) from passing for a table. Horizontal rules (a formal table's
// rules above, below and under its headings) are evidence: rows between rules that span them
// are a table from two rows on, and a heading over some columns with a short rule under it
// joins the table as a cell over those columns. Panels (cell shading) are evidence too: cells
// that stand on shaded panels of their own, however few their rows.
std::vector<table_cells_text> take_aligned_tables(std::vector<text_line>& lines, double page_width,
                                                  const std::vector<rule_segment>& rules = {},
                                                  const std::vector<box>& panels = {});

} // namespace pdf2office

#pragma once
// Text in a frame drawn round it (a framed code listing, a boxed note) is one block of the page:
// its lines are read together, whatever stands beside the frame, and the line numbers set in the
// frame's margin, level with its lines, go with them (fancyvrb's numbered listings beside their
// typeset output).

#include <vector>

#include "pdf2office/raw_page.h"
#include "pdf2office/reading_order.h"

namespace pdf2office {

// Blocks of line indices, each with its frame: a top and a bottom rule of the same extent with
// rules down both sides (drawn whole or piece by piece). Only innermost frames holding a line
// count; a line belongs to one block at most.
std::vector<item_block> framed_blocks(const std::vector<text_line>& lines,
                                      const std::vector<rule_segment>& rules);

} // namespace pdf2office

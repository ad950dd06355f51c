#pragma once
// Recognised lines that run across a table's vertical rules, cut where the rules cross them. The
// reader gives lines without the boxes of their words, so the characters are shared out by the
// ink the page holds between the rules: each piece gets the share of the characters that the
// width of its ink has of the line's ink, and that ink's box. (Shared out by the line's width
// instead, the blank space of a wide cell would draw characters to it.)
//
// Pure function of its inputs; any thread.

#include "ocrdoc/pix_handle.h"
#include "ocrdoc/scanned_page.h"

namespace ocrdoc {

// gray: the page as it was recognised (8 bpp, rules painted out).
void cut_lines_at_rules(Pix* gray, ScannedPage& page);

} // namespace ocrdoc

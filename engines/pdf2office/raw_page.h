#pragma once
// What MuPDF gives for one page before any layout analysis.

#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// A drawn straight line or a thin filled rectangle, horizontal or vertical.
struct rule_segment {
    box area;
    bool horizontal = true;
};

struct raw_page {
    int number = 0;
    double width = 0, height = 0;
    std::vector<text_line> lines; // split at wide gaps, so a table row gives one per cell
    std::vector<rule_segment> rules;
    std::vector<box> panels; // filled rectangles bigger than rules: shading behind table cells
    std::vector<picture> images;
    std::string background_png; // filled when asked for
};

} // namespace pdf2office

#pragma once
// Where text flows on the pages of an editable Word document: the source's own text frame (its
// margins), where its running head and foot stand, and how far apart its lines are, so the text
// breaks into about as many lines and pages as in the PDF.

#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

struct flow_frame {
    double left = 56.7, right = 56.7, top = 56.7, bottom = 56.7; // page margins, points
    double header = 28, footer = 28; // from the page's top edge to the head, bottom edge to foot
    double pitch = 1.2;              // line step of body text, in font sizes
    double text_width(double page_width) const { return page_width - left - right; }
    double text_bottom(double page_height) const { return page_height - bottom; }
};

// From the upright pages' blocks and furniture (slides have no say); the defaults without them.
flow_frame frame_of(const std::vector<page_layout>& pages);

// The lowest edge of the page's blocks, or 0 for a page without any.
double content_bottom(const page_layout& page);

} // namespace pdf2office

#pragma once
// A MuPDF device that records the page's straight rules and, when given a target device, passes
// everything but visible text on to it (so the page can be rendered without its text).

extern "C" {
#include <mupdf/fitz.h>
}

#include <vector>

#include "pdf2office/raw_page.h"

namespace pdf2office {

struct page_device_sink {
    std::vector<rule_segment> rules;
    std::vector<box> panels;  // filled areas wider and taller than a rule, smaller than the page
    int drawn = 0;            // paths, shadings and images passed on to the target
    bool skip_images = false; // keep images away from the target
    // Keep a slide's pictures of their own (slide_photos.h) away from the target: the slide is
    // page_width by page_height points.
    bool skip_photos = false;
    double page_width = 0, page_height = 0;
};

// The device writes into sink while the page runs; target may be null. Drop it with
// fz_drop_device. MuPDF errors propagate as MuPDF errors (fz_try in the caller).
fz_device* new_page_device(fz_context* ctx, page_device_sink* sink, fz_device* target);

} // namespace pdf2office

#pragma once
// The vector content and the text of a range of PDF pages, read with MuPDF: every stroked or
// filled path becomes circles, arcs and polylines (other curves flattened), a filled one also
// SOLID areas under the page's fill rule (fill_areas.h), every line of text a text line, each on
// the layer of its stroke, fill or text colour ("COLOR_RRGGBB"). Pages are laid
// out from left to right with a gap, in PDF points with y growing upwards. Images, shadings and
// clipping are not part of a drawing.

#include <filesystem>

#include "pdf2cad/drawing.h"

namespace pdf2cad {

enum class read_status {
    ok,
    unreadable, // not a PDF, damaged beyond repair, or protected by a password
    bad_range,  // no page of the document lies in the range
    failed,     // out of memory or another failure of the engine
};

struct read_result {
    read_status status = read_status::failed;
    drawing content;
};

// Pages first..last (1-based, inclusive); a last page of 0 or less, or past the end, means the
// document's last page, and a first page below 1 means page 1. Never throws.
read_result read_pdf(const std::filesystem::path& pdf, int first, int last);

} // namespace pdf2cad

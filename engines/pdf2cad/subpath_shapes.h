#pragma once
// One subpath of a PDF path, already in drawing units, into drawing entities: runs of curves that
// are arcs of one circle become an ARC, or a CIRCLE when they go all the way round; everything else
// becomes polylines with the other curves flattened. A subpath without arcs stays one polyline,
// closed when the PDF closed it.

#include <vector>

#include "pdf2cad/arc_fit.h"
#include "pdf2cad/drawing.h"

namespace pdf2cad {

constexpr int kCurveSegments = 12; // segments of a curve that is no arc, flattened

struct segment {
    bool curve = false;
    cubic points; // a line runs from p0 to p3
};

void add_subpath(drawing& out, const std::vector<segment>& segments, bool closed, int layer);

} // namespace pdf2cad

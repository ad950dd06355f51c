#pragma once
// Filled paths into SOLID areas. The subpaths of a filled path are taken as closed polygons, their
// curves flattened: a curve that the outline draws as an arc by points on that arc no farther
// apart than the tolerance allows, any other curve by the points of the polyline the outline
// draws for it. Subpaths whose boxes meet, directly or through others, are judged together, as a
// group: when every one is a simple polygon and none meets another, each lies inside another or
// apart from it, and the fill rule says which of the areas between them are filled. Each filled
// one becomes solids with the subpaths right inside it as holes: a triangle or convex
// quadrilateral without holes as one solid, anything else as the triangles of its ear clipping
// (holes joined to the outline by bridges first). A group with an edge crossing or touching
// another, or of more than kMaxFillCorners corners, stays outlines only, as does a whole path
// whose subpaths' boxes would take more than kMaxBoxTests comparisons to group. The outlines
// themselves are drawn as before, by the caller.

#include <vector>

#include "pdf2cad/drawing.h"
#include "pdf2cad/ear_clipping.h"
#include "pdf2cad/subpath_shapes.h"

namespace pdf2cad {

constexpr std::size_t kMaxFillCorners = 1000; // in a group of subpaths, curves flattened
constexpr long kMaxBoxTests = 4'000'000;

// How far the filled area may lie inside an arc of the outline: a fraction of the diagonal of the
// page, so that a page's arcs have as many corners at any scale, but never more than a tenth of a
// drawing unit.
constexpr double kFillTolerance = 5e-5;
constexpr double kMaxFillTolerance = 0.1;

double fill_tolerance(double page_width, double page_height);

enum class fill_rule { nonzero, even_odd };

// One filled subpath as a polygon (curves flattened, the closing corner not repeated) and the box
// round it; `too_many` when it would have more than kMaxFillCorners corners (then it has none).
struct fill_outline {
    std::vector<point> corners;
    point low{}, high{};
    bool too_many = false;
};

fill_outline outline_of(const std::vector<segment>& segments, double tolerance);

// The filled subpaths of one path, in the path's order, into solids on the layer.
void add_fills(drawing& out, const std::vector<fill_outline>& outlines, int layer, fill_rule rule);

} // namespace pdf2cad

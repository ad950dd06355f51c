#pragma once
// Triangles of filled areas by ear clipping: a simple polygon as it is, a polygon with holes after
// joining each hole to the outline round it by a bridge (two edges along one segment, there and
// back), so that the hole is cut out of the polygon and its area stays empty.

#include <array>
#include <vector>

#include "pdf2cad/drawing.h"

namespace pdf2cad {

using triangle = std::array<point, 3>; // counter-clockwise

// Elementary steps (pairs of corners or edges looked at) allowed for one filled area, so that an
// unlucky shape of many corners costs a bounded time before it is left an outline.
constexpr long kMaxFillWork = 50'000'000;

// The triangles of a simple polygon (corners in order round it, either way), each
// counter-clockwise; none when the polygon is not simple or has no area.
std::vector<triangle> triangulate(std::vector<point> polygon);
// The same, its steps taken from `work` (none when they run out).
std::vector<triangle> triangulate(std::vector<point> polygon, long& work);

// The triangles of `outer` without `holes`: outer and holes simple polygons (either way round),
// apart from each other (no edge meets another's), every hole inside outer and none inside
// another. The triangles cover outer minus the holes and nothing else; none when the shape cannot
// be cut within the steps left in `work` (counted down) or they would not cover it exactly.
std::vector<triangle> triangulate_with_holes(std::vector<point> outer,
                                             std::vector<std::vector<point>> holes, long& work);

} // namespace pdf2cad

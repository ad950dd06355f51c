#pragma once
// Filled paths into SOLID areas. A filled subpath of straight lines that outlines a simple polygon
// (no edge crossing or touching another) becomes solids: a triangle or a convex quadrilateral as
// one, any other polygon, convex or not, as the triangles of its ear clipping. Its outline stays a
// polyline. A subpath whose box meets another subpath's box of the same path may be a hole, or an
// overlap that the fill rule decides: such subpaths, curved ones and polygons of more than
// kMaxFillCorners corners stay outlines only.

#include <array>
#include <vector>

#include "pdf2cad/drawing.h"
#include "pdf2cad/subpath_shapes.h"

namespace pdf2cad {

constexpr std::size_t kMaxFillCorners = 1000;

// One filled subpath: its corners when it holds only straight lines (else none), and the box
// round all its points, a curve's control points included.
struct fill_outline {
    std::vector<point> corners;
    point low{}, high{};
};

fill_outline outline_of(const std::vector<segment>& segments);

// The filled subpaths of one path, in the path's order, into solids on the layer.
void add_fills(drawing& out, const std::vector<fill_outline>& outlines, int layer);

// The triangles of a simple polygon (corners in order round it, either way), each
// counter-clockwise; none when the polygon is not simple or has no area.
std::vector<std::array<point, 3>> triangulate(std::vector<point> polygon);

} // namespace pdf2cad

#pragma once
// Plane geometry of the filled areas: turns, areas, crossings and containment of polygons given
// as their corners in order round them (the closing edge implied). Pure functions.

#include <vector>

#include "pdf2cad/drawing.h"

namespace pdf2cad {

constexpr double kStraight = 1e-9; // a turn smaller than this (cross product) is no turn

bool same_point(point a, point b);

// Twice the signed area of the triangle: positive when a, b, c turn left.
double turn(point a, point b, point c);

// Twice the signed area of the polygon: positive when it runs counter-clockwise.
double twice_area(const std::vector<point>& polygon);

// The polygon without the corners where its outline runs straight on.
std::vector<point> without_straight_corners(std::vector<point> polygon);

// Whether two segments share any point, touching included.
bool segments_meet(point a, point b, point c, point d);

// Whether two segments cross at a point inside both, clear of the ends by more than rounding.
bool segments_cross(point a, point b, point c, point d);

// No edge meets another but its two neighbours, and those only at their shared corner.
bool simple(const std::vector<point>& polygon);

// Whether an edge of one polygon meets an edge of the other; the pairs of edges looked at are
// taken from `work`.
bool polygons_meet(const std::vector<point>& a, const std::vector<point>& b, long& work);

// Whether p lies inside the polygon (crossings of a ray, so either orientation; a point on the
// outline may count either way).
bool inside_polygon(const std::vector<point>& polygon, point p);

} // namespace pdf2cad

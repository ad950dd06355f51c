/*
 * Plane tests on polygons kept as corner lists whose closing edge runs from the last corner back
 * to the first. Most tests rest on turn, the cross product of b−a and c−a. twice_area sums the
 * matching terms around the outline. without_straight_corners and simple compare its size with
 * kStraight to find corners with no turn. segments_meet and segments_cross compare the signs of
 * four turns. polygons_meet tries every pair of edges and charges that count to the caller's
 * budget.
 */
#include "pdf2cad/polygon_geometry.h"

#include <algorithm>
#include <cmath>

namespace pdf2cad {
namespace {

// Checks only the bounding box, with 1e-12 of slack; callers use it once a turn shows the point on
// the segment's line, so inside the box means between the ends.
bool on_segment(point a, point b, point p) {
    return std::min(a.x, b.x) - 1e-12 <= p.x && p.x <= std::max(a.x, b.x) + 1e-12 &&
           std::min(a.y, b.y) - 1e-12 <= p.y && p.y <= std::max(a.y, b.y) + 1e-12;
}

} // namespace

bool same_point(point a, point b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

double turn(point a, point b, point c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Shoelace sum: for the square (0,0),(1,0),(1,1),(0,1) the terms are 0, 1, 1 and 0, giving 2. An
// empty polygon gives 0.
double twice_area(const std::vector<point>& polygon) {
    double sum = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// A corner goes only when it has no turn and the outline keeps its direction, so a spike that
// doubles back stays. A repeated corner also stays, because its dot product is 0. Erasing shifts
// the next corner into slot i, which this pass then skips, so passes repeat until one removes
// nothing or fewer than 3 corners are left.
std::vector<point> without_straight_corners(std::vector<point> polygon) {
    bool removed = true;
    while (removed && polygon.size() >= 3) {
        removed = false;
        for (size_t i = 0; i < polygon.size() && polygon.size() >= 3; ++i) {
            const auto& a = polygon[(i + polygon.size() - 1) % polygon.size()];
            const auto& b = polygon[i];
            const auto& c = polygon[(i + 1) % polygon.size()];
            const bool ahead = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) > 0;
            if (std::fabs(turn(a, b, c)) < kStraight && ahead) {
                polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
    }
    return polygon;
}

// True when each segment's ends lie strictly on opposite sides of the other's line. Otherwise,
// true when an end lies almost on the other line and within its box, so touching ends and
// collinear overlaps count.
bool segments_meet(point a, point b, point c, point d) {
    const double d1 = turn(c, d, a), d2 = turn(c, d, b), d3 = turn(a, b, c), d4 = turn(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return (std::fabs(d1) < kStraight && on_segment(c, d, a)) ||
           (std::fabs(d2) < kStraight && on_segment(c, d, b)) ||
           (std::fabs(d3) < kStraight && on_segment(a, b, c)) ||
           (std::fabs(d4) < kStraight && on_segment(a, b, d));
}

bool segments_cross(point a, point b, point c, point d) {
    // Turns scaled by the lengths: a distance from a line of a billionth of the segments.
    const double ab = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    const double cd = (d.x - c.x) * (d.x - c.x) + (d.y - c.y) * (d.y - c.y);
    // A turn is a length times a distance, so for two segments of length 10 the limit is 1e-7.
    // Ends touching, or within that distance of the other line, never count as a cross.
    const double clear = 1e-9 * std::sqrt(ab * cd);
    const double d1 = turn(c, d, a), d2 = turn(c, d, b), d3 = turn(a, b, c), d4 = turn(a, b, d);
    return ((d1 > clear && d2 < -clear) || (d1 < -clear && d2 > clear)) &&
           ((d3 > clear && d4 < -clear) || (d3 < -clear && d4 > clear));
}

// Each edge is tested against every edge from two places on, except the closing edge's neighbour:
// O(n²) calls to segments_meet. Any corner with no turn also makes the polygon not simple, even a
// straight one whose outline never crosses.
bool simple(const std::vector<point>& polygon) {
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % n];
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue; // the closing edge's neighbour
            if (segments_meet(a, b, polygon[j], polygon[(j + 1) % n]))
                return false;
        }
    }
    // Neighbours that fold back onto each other overlap along a stretch.
    for (size_t i = 0; i < n; ++i) {
        const auto& a = polygon[(i + n - 1) % n];
        const auto& b = polygon[i];
        const auto& c = polygon[(i + 1) % n];
        if (std::fabs(turn(a, b, c)) < kStraight)
            return false;
    }
    return true;
}

bool polygons_meet(const std::vector<point>& a, const std::vector<point>& b, long& work) {
    // The full product of the edge counts is charged before testing, even when the first pair
    // meets. The budget may go below zero.
    work -= static_cast<long>(a.size() * b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const point p = a[i], q = a[(i + 1) % a.size()];
        for (size_t j = 0; j < b.size(); ++j)
            if (segments_meet(p, q, b[j], b[(j + 1) % b.size()]))
                return true;
    }
    return false;
}

// Even–odd count of the edges crossed by a ray toward +x. An edge counts only when it straddles
// p.y, so horizontal edges never reach the division. In the square (0,0),(2,0),(2,2),(0,2), the
// point (1,1) crosses only the edge at x=2, so it is inside.
bool inside_polygon(const std::vector<point>& polygon, point p) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const point a = polygon[i], b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            in = !in;
    }
    return in;
}

} // namespace pdf2cad

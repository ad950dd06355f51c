#include "pdf2cad/fill_areas.h"

#include <algorithm>
#include <cmath>

namespace pdf2cad {
namespace {

constexpr double kStraight = 1e-9; // a turn smaller than this (cross product) is no turn

bool same_point(point a, point b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

// Twice the signed area of the triangle: positive when a, b, c turn left.
double turn(point a, point b, point c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double twice_area(const std::vector<point>& polygon) {
    double sum = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// Corners where the outline runs straight on are no corners.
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

bool on_segment(point a, point b, point p) {
    return std::min(a.x, b.x) - 1e-12 <= p.x && p.x <= std::max(a.x, b.x) + 1e-12 &&
           std::min(a.y, b.y) - 1e-12 <= p.y && p.y <= std::max(a.y, b.y) + 1e-12;
}

// Whether two segments share any point, touching included.
bool segments_meet(point a, point b, point c, point d) {
    const double d1 = turn(c, d, a), d2 = turn(c, d, b), d3 = turn(a, b, c), d4 = turn(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return (std::fabs(d1) < kStraight && on_segment(c, d, a)) ||
           (std::fabs(d2) < kStraight && on_segment(c, d, b)) ||
           (std::fabs(d3) < kStraight && on_segment(a, b, c)) ||
           (std::fabs(d4) < kStraight && on_segment(a, b, d));
}

// No edge meets another but its two neighbours, and those only at their shared corner.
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

// p inside the counter-clockwise triangle or on its edges.
bool inside(point a, point b, point c, point p) {
    return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
}

bool convex(const std::vector<point>& corners) {
    int sign = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const double t =
            turn(corners[i], corners[(i + 1) % corners.size()], corners[(i + 2) % corners.size()]);
        if (std::fabs(t) < kStraight)
            return false;
        const int side = t > 0 ? 1 : -1;
        if (sign != 0 && side != sign)
            return false;
        sign = side;
    }
    return true;
}

bool boxes_meet(const fill_outline& a, const fill_outline& b) {
    return a.low.x <= b.high.x && b.low.x <= a.high.x && a.low.y <= b.high.y && b.low.y <= a.high.y;
}

} // namespace

fill_outline outline_of(const std::vector<segment>& segments) {
    fill_outline out;
    if (segments.empty())
        return out;
    out.low = out.high = segments.front().points.p0;
    bool curved = false;
    for (const auto& s : segments) {
        for (const auto& p : {s.points.p0, s.points.p1, s.points.p2, s.points.p3}) {
            out.low = {std::min(out.low.x, p.x), std::min(out.low.y, p.y)};
            out.high = {std::max(out.high.x, p.x), std::max(out.high.y, p.y)};
        }
        curved = curved || s.curve;
        if (curved)
            continue;
        if (out.corners.empty())
            out.corners.push_back(s.points.p0);
        if (!same_point(out.corners.back(), s.points.p3))
            out.corners.push_back(s.points.p3);
    }
    if (curved)
        out.corners.clear();
    if (out.corners.size() > 1 && same_point(out.corners.front(), out.corners.back()))
        out.corners.pop_back();
    return out;
}

std::vector<std::array<point, 3>> triangulate(std::vector<point> polygon) {
    polygon = without_straight_corners(std::move(polygon));
    if (polygon.size() < 3 || !simple(polygon))
        return {};
    if (twice_area(polygon) < 0)
        std::reverse(polygon.begin(), polygon.end());
    std::vector<std::array<point, 3>> out;
    out.reserve(polygon.size() - 2);
    // Cut off one ear at a time: a left turn whose triangle holds no other corner. The search goes
    // on from the last cut, where the next ear usually is.
    size_t from = 0;
    while (polygon.size() > 3) {
        const size_t n = polygon.size();
        size_t cut = n; // none
        for (size_t step = 0; step < n && cut == n; ++step) {
            const size_t i = (from + step) % n;
            const auto& a = polygon[(i + n - 1) % n];
            const auto& b = polygon[i];
            const auto& c = polygon[(i + 1) % n];
            const double t = turn(a, b, c);
            if (std::fabs(t) < kStraight) {
                cut = i; // left behind by an earlier cut: the outline runs straight on here
                continue;
            }
            if (t < 0)
                continue;
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k) {
                const auto& p = polygon[k];
                if (k == i || same_point(p, a) || same_point(p, b) || same_point(p, c))
                    continue;
                // Only a corner that turns right can lie in an ear.
                if (turn(polygon[(k + n - 1) % n], p, polygon[(k + 1) % n]) > 0)
                    continue;
                empty = !inside(a, b, c, p);
            }
            if (empty) {
                out.push_back({a, b, c});
                cut = i;
            }
        }
        if (cut == n)
            return {}; // cannot happen for a simple polygon; stay an outline rather than guess
        polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(cut));
        from = cut == 0 ? 0 : cut - 1;
    }
    if (turn(polygon[0], polygon[1], polygon[2]) >= kStraight)
        out.push_back({polygon[0], polygon[1], polygon[2]});
    return out;
}

void add_fills(drawing& out, const std::vector<fill_outline>& outlines, int layer) {
    for (size_t i = 0; i < outlines.size(); ++i) {
        const auto& outline = outlines[i];
        if (outline.corners.size() < 3 || outline.corners.size() > kMaxFillCorners)
            continue;
        bool alone = true;
        for (size_t k = 0; k < outlines.size() && alone; ++k)
            alone = k == i || !boxes_meet(outline, outlines[k]);
        if (!alone)
            continue;
        const auto& corners = outline.corners;
        if ((corners.size() == 3 || corners.size() == 4) && convex(corners)) {
            out.solids.push_back({corners, layer});
            continue;
        }
        for (const auto& t : triangulate(corners))
            out.solids.push_back({{t[0], t[1], t[2]}, layer});
    }
}

} // namespace pdf2cad

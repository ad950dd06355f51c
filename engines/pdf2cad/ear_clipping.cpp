#include "pdf2cad/ear_clipping.h"

#include <algorithm>
#include <cmath>

#include "pdf2cad/polygon_geometry.h"

namespace pdf2cad {
namespace {

using ring = std::vector<point>;

// p inside the counter-clockwise triangle or on its edges.
bool inside(point a, point b, point c, point p) {
    return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
}

// Whether the corner at i cuts off an ear: a left turn whose triangle holds no other corner.
// Corners at the same place as the ear's own (a bridge's two ends) do not count, and only a
// corner that turns right can lie in an ear.
bool is_ear(const ring& polygon, size_t i, long& work) {
    const size_t n = polygon.size();
    const auto& a = polygon[(i + n - 1) % n];
    const auto& b = polygon[i];
    const auto& c = polygon[(i + 1) % n];
    work -= static_cast<long>(n);
    for (size_t k = 0; k < n; ++k) {
        const auto& p = polygon[k];
        if (k == i || same_point(p, a) || same_point(p, b) || same_point(p, c))
            continue;
        if (turn(polygon[(k + n - 1) % n], p, polygon[(k + 1) % n]) > 0)
            continue;
        if (inside(a, b, c, p))
            return false;
    }
    return true;
}

// The triangles of a counter-clockwise polygon whose edges do not cross (bridges may run along
// each other); none when no ear is left to cut or the steps run out.
std::vector<triangle> clip_ears(ring polygon, long& work) {
    std::vector<triangle> out;
    out.reserve(polygon.size());
    // Cut off one ear at a time; the search goes on from the last cut, where the next ear
    // usually is.
    size_t from = 0;
    while (polygon.size() > 3) {
        const size_t n = polygon.size();
        size_t cut = n; // none
        for (size_t step = 0; step < n && cut == n; ++step) {
            if (work < 0)
                return {};
            const size_t i = (from + step) % n;
            const auto& a = polygon[(i + n - 1) % n];
            const auto& b = polygon[i];
            const auto& c = polygon[(i + 1) % n];
            const double t = turn(a, b, c);
            if (std::fabs(t) < kStraight)
                cut = i; // the outline runs straight on, or doubles back along a bridge
            else if (t > 0 && is_ear(polygon, i, work)) {
                out.push_back({a, b, c});
                cut = i;
            }
        }
        if (cut == n)
            return {}; // no ear: stay an outline rather than guess
        polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(cut));
        from = cut == 0 ? 0 : cut - 1;
    }
    if (turn(polygon[0], polygon[1], polygon[2]) >= kStraight)
        out.push_back({polygon[0], polygon[1], polygon[2]});
    return out;
}

double length(point a, point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

double squared_length(point a, point b) {
    return (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
}

// Whether a segment from p along the polygon's outline at corner i leaves into the filled side
// (the left of the polygon's edges).
bool leaves_inward(const ring& polygon, size_t i, point p) {
    const size_t n = polygon.size();
    const point u = polygon[(i + n - 1) % n], v = polygon[i], w = polygon[(i + 1) % n];
    if (turn(u, v, w) > 0)
        return turn(u, v, p) > 0 && turn(v, w, p) > 0;
    return turn(u, v, p) > 0 || turn(v, w, p) > 0;
}

// Whether the edge a-b meets the bridge m-v anywhere but at one shared end.
bool meets_bridge(point m, point v, point a, point b) {
    const bool at_m = same_point(a, m) || same_point(b, m);
    const bool at_v = same_point(a, v) || same_point(b, v);
    if (at_m && at_v)
        return true;
    if (!at_m && !at_v)
        return segments_meet(m, v, a, b);
    // Sharing one end, they meet elsewhere only when they run the same way along one line.
    const point shared = at_m ? m : v, other = at_m ? v : m;
    const point end = same_point(a, shared) ? b : a;
    return std::fabs(turn(shared, other, end)) <=
               1e-9 * length(shared, other) * length(shared, end) &&
           (other.x - shared.x) * (end.x - shared.x) + (other.y - shared.y) * (end.y - shared.y) >
               0;
}

bool meets_any(point m, point v, const ring& polygon, long& work) {
    work -= static_cast<long>(polygon.size());
    for (size_t i = 0; i < polygon.size(); ++i)
        if (meets_bridge(m, v, polygon[i], polygon[(i + 1) % polygon.size()]))
            return true;
    return false;
}

// The corner of the outline that corner `at` of the first remaining hole can be joined to by a
// bridge clear of every edge; polygon.size() when there is none (or the steps ran out).
size_t bridge_end(const ring& polygon, const std::vector<ring>& holes, size_t first, size_t at,
                  long& work) {
    const ring& hole = holes[first];
    const point m = hole[at];
    std::vector<std::pair<double, size_t>> order; // nearest first
    order.reserve(polygon.size());
    for (size_t v = 0; v < polygon.size(); ++v)
        order.emplace_back(squared_length(m, polygon[v]), v);
    std::sort(order.begin(), order.end());
    for (const auto& [distance, v] : order) {
        if (work < 0)
            break;
        const point end = polygon[v];
        if (!leaves_inward(polygon, v, m) || !leaves_inward(hole, at, end) ||
            meets_any(m, end, polygon, work))
            continue;
        bool clear = true;
        for (size_t h = first; h < holes.size() && clear; ++h)
            clear = !meets_any(m, end, holes[h], work);
        if (clear)
            return v;
    }
    return polygon.size();
}

size_t rightmost(const ring& polygon) {
    return static_cast<size_t>(
        std::max_element(polygon.begin(), polygon.end(),
                         [](point a, point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }) -
        polygon.begin());
}

// The outline with every hole joined to it, the holes taken from the rightmost: from a hole's
// rightmost corner some corner of what is joined so far is always in sight.
bool join_holes(ring& polygon, std::vector<ring>& holes, long& work) {
    std::sort(holes.begin(), holes.end(),
              [](const ring& a, const ring& b) { return a[rightmost(a)].x > b[rightmost(b)].x; });
    for (size_t h = 0; h < holes.size(); ++h) {
        const ring& hole = holes[h];
        const size_t at = rightmost(hole);
        const size_t v = bridge_end(polygon, holes, h, at, work);
        if (v == polygon.size())
            return false;
        ring joined;
        joined.reserve(hole.size() + 2);
        for (size_t k = 0; k <= hole.size(); ++k)
            joined.push_back(hole[(at + k) % hole.size()]);
        joined.push_back(polygon[v]);
        polygon.insert(polygon.begin() + static_cast<std::ptrdiff_t>(v + 1), joined.begin(),
                       joined.end());
    }
    return true;
}

bool strictly_inside(const triangle& t, point p) {
    for (int i = 0; i < 3; ++i) {
        const point a = t[static_cast<size_t>(i)], b = t[static_cast<size_t>((i + 1) % 3)];
        if (turn(a, b, p) <= 1e-9 * std::sqrt(squared_length(a, b) * squared_length(a, p)))
            return false;
    }
    return true;
}

// A triangle lies in the area when it holds no corner of the outlines, no edge of the outlines
// crosses one of its edges, and its centre is in the area.
bool within(const triangle& t, const ring& outer, const std::vector<ring>& holes, long& work) {
    const point centre{(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3};
    if (!inside_polygon(outer, centre))
        return false;
    for (const auto& hole : holes)
        if (inside_polygon(hole, centre))
            return false;
    const point low{std::min({t[0].x, t[1].x, t[2].x}), std::min({t[0].y, t[1].y, t[2].y})};
    const point high{std::max({t[0].x, t[1].x, t[2].x}), std::max({t[0].y, t[1].y, t[2].y})};
    const auto clear = [&](const ring& r) {
        work -= static_cast<long>(r.size());
        for (size_t i = 0; i < r.size(); ++i) {
            const point a = r[i], b = r[(i + 1) % r.size()];
            if (std::max(a.x, b.x) < low.x || std::min(a.x, b.x) > high.x ||
                std::max(a.y, b.y) < low.y || std::min(a.y, b.y) > high.y)
                continue; // an edge clear of the triangle's box
            if (strictly_inside(t, a) || segments_cross(a, b, t[0], t[1]) ||
                segments_cross(a, b, t[1], t[2]) || segments_cross(a, b, t[2], t[0]))
                return false;
        }
        return true;
    };
    return clear(outer) && std::all_of(holes.begin(), holes.end(), clear);
}

} // namespace

std::vector<triangle> triangulate(std::vector<point> polygon) {
    long work = kMaxFillWork;
    return triangulate(std::move(polygon), work);
}

std::vector<triangle> triangulate(std::vector<point> polygon, long& work) {
    polygon = without_straight_corners(std::move(polygon));
    work -= static_cast<long>(polygon.size() * polygon.size() / 2);
    if (polygon.size() < 3 || work < 0 || !simple(polygon))
        return {};
    if (twice_area(polygon) < 0)
        std::reverse(polygon.begin(), polygon.end());
    return clip_ears(std::move(polygon), work);
}

std::vector<triangle> triangulate_with_holes(std::vector<point> outer,
                                             std::vector<std::vector<point>> holes, long& work) {
    if (twice_area(outer) < 0)
        std::reverse(outer.begin(), outer.end());
    for (auto& hole : holes)
        if (twice_area(hole) > 0)
            std::reverse(hole.begin(), hole.end()); // the area lies to its left
    ring polygon = outer;
    auto remaining = holes;
    if (!join_holes(polygon, remaining, work))
        return {};
    auto triangles = clip_ears(std::move(polygon), work);
    for (const auto& t : triangles)
        if (work < 0 || !within(t, outer, holes, work))
            return {};
    return triangles;
}

} // namespace pdf2cad

#include "pdf2cad/fill_areas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "pdf2cad/polygon_geometry.h"

namespace pdf2cad {
namespace {

// Points on the arc the outline draws for the curve, the curve's end last.
void flatten_arc(const arc_piece& arc, point end, double tolerance, std::vector<point>& corners) {
    const double sweep = arc.sweep * std::numbers::pi / 180;
    // A chord of angle a lies r (1 - cos(a / 2)) inside its arc; at least one chord a quarter turn.
    const double step =
        tolerance < arc.radius ? 2 * std::acos(1 - tolerance / arc.radius) : std::numbers::pi / 2;
    const double wanted = std::max(std::fabs(sweep) / std::min(step, std::numbers::pi / 2), 1.0);
    const int pieces =
        static_cast<int>(std::ceil(std::min(wanted, static_cast<double>(kMaxFillCorners + 1))));
    const double start = arc.start_angle * std::numbers::pi / 180;
    for (int i = 1; i < pieces; ++i) {
        const double a = start + sweep * i / pieces;
        corners.push_back(
            {arc.centre.x + arc.radius * std::cos(a), arc.centre.y + arc.radius * std::sin(a)});
    }
    corners.push_back(end);
}

void flatten_curve(const cubic& curve, double tolerance, std::vector<point>& corners) {
    if (const auto arc = fit_arc(curve)) {
        flatten_arc(*arc, curve.p3, tolerance, corners);
        return;
    }
    for (int i = 1; i < kCurveSegments; ++i)
        corners.push_back(cubic_point(curve, static_cast<double>(i) / kCurveSegments));
    corners.push_back(curve.p3);
}

// A subpath as the fill sees it: its polygon and the box round the polygon.
struct fill_ring {
    std::vector<point> corners;
    point low{}, high{};
    bool too_many = false;
    double twice_area = 0;
};

bool boxes_meet(const fill_ring& a, const fill_ring& b) {
    return a.low.x <= b.high.x && b.low.x <= a.high.x && a.low.y <= b.high.y && b.low.y <= a.high.y;
}

bool box_within(const fill_ring& inner, const fill_ring& outer) {
    return outer.low.x <= inner.low.x && inner.high.x <= outer.high.x &&
           outer.low.y <= inner.low.y && inner.high.y <= outer.high.y;
}

std::vector<fill_ring> rings_of(const std::vector<fill_outline>& outlines) {
    std::vector<fill_ring> rings;
    for (const auto& outline : outlines) {
        fill_ring ring;
        ring.too_many = outline.too_many;
        ring.low = outline.low;
        ring.high = outline.high;
        if (!ring.too_many) {
            ring.corners = without_straight_corners(outline.corners);
            if (ring.corners.size() < 3)
                continue; // no area, nothing to fill
            ring.low = ring.high = ring.corners.front();
            for (const auto& p : ring.corners) {
                ring.low = {std::min(ring.low.x, p.x), std::min(ring.low.y, p.y)};
                ring.high = {std::max(ring.high.x, p.x), std::max(ring.high.y, p.y)};
            }
            ring.twice_area = twice_area(ring.corners);
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

size_t root(std::vector<size_t>& parent, size_t i) {
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

// The rings in groups of boxes that meet, directly or through others: each ring's group number.
// None when grouping would take more than kMaxBoxTests comparisons.
std::vector<size_t> groups_of(const std::vector<fill_ring>& rings) {
    std::vector<size_t> order(rings.size()), parent(rings.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::iota(parent.begin(), parent.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return rings[a].low.x < rings[b].low.x; });
    long tests = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const auto& a = rings[order[i]];
        for (size_t k = i + 1; k < order.size() && rings[order[k]].low.x <= a.high.x; ++k) {
            if (++tests > kMaxBoxTests)
                return {};
            if (boxes_meet(a, rings[order[k]]))
                parent[root(parent, order[i])] = root(parent, order[k]);
        }
    }
    for (size_t i = 0; i < rings.size(); ++i)
        parent[i] = root(parent, i);
    return parent;
}

// Simple rings, none meeting another.
bool apart(const std::vector<const fill_ring*>& group, long& work) {
    for (const auto* ring : group) {
        work -= static_cast<long>(ring->corners.size() * ring->corners.size() / 2);
        if (work < 0 || !simple(ring->corners))
            return false;
    }
    for (size_t i = 0; i < group.size(); ++i)
        for (size_t k = i + 1; k < group.size(); ++k)
            if (boxes_meet(*group[i], *group[k]) &&
                (polygons_meet(group[i]->corners, group[k]->corners, work) || work < 0))
                return false;
    return true;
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

void add_area(drawing& out, const fill_ring& ring, const std::vector<std::vector<point>>& holes,
              int layer, long& work) {
    const auto& corners = ring.corners;
    if (holes.empty() && (corners.size() == 3 || corners.size() == 4) && convex(corners)) {
        out.solids.push_back({corners, layer});
        return;
    }
    const auto triangles =
        holes.empty() ? triangulate(corners, work) : triangulate_with_holes(corners, holes, work);
    for (const auto& t : triangles)
        out.solids.push_back({{t[0], t[1], t[2]}, layer});
}

// A group of rings that do not meet: each one's area (inside it, outside the rings right inside
// it) is filled when the fill rule says so for the rings round it.
void fill_group(drawing& out, const std::vector<const fill_ring*>& group, int layer,
                fill_rule rule) {
    long work = kMaxFillWork;
    if (!apart(group, work))
        return;
    const size_t n = group.size();
    std::vector<size_t> inside_of(n, n); // the innermost ring round each; n for none
    std::vector<int> depth(n, 0), winding(n, 0);
    for (size_t i = 0; i < n; ++i) {
        winding[i] = group[i]->twice_area > 0 ? 1 : -1;
        for (size_t k = 0; k < n; ++k) {
            if (k == i || !box_within(*group[i], *group[k]) ||
                !inside_polygon(group[k]->corners, group[i]->corners.front()))
                continue;
            ++depth[i];
            winding[i] += group[k]->twice_area > 0 ? 1 : -1;
            if (inside_of[i] == n ||
                std::fabs(group[k]->twice_area) < std::fabs(group[inside_of[i]]->twice_area))
                inside_of[i] = k;
        }
        work -= static_cast<long>(n * group[i]->corners.size());
    }
    for (size_t i = 0; i < n && work >= 0; ++i) {
        const bool filled = rule == fill_rule::even_odd ? depth[i] % 2 == 0 : winding[i] != 0;
        if (!filled)
            continue;
        std::vector<std::vector<point>> holes;
        for (size_t k = 0; k < n; ++k)
            if (inside_of[k] == i)
                holes.push_back(group[k]->corners);
        add_area(out, *group[i], holes, layer, work);
    }
}

} // namespace

double fill_tolerance(double page_width, double page_height) {
    return std::min(kFillTolerance * std::hypot(page_width, page_height), kMaxFillTolerance);
}

fill_outline outline_of(const std::vector<segment>& segments, double tolerance) {
    fill_outline out;
    if (segments.empty())
        return out;
    out.low = out.high = segments.front().points.p0;
    out.corners.push_back(segments.front().points.p0);
    for (const auto& s : segments) {
        for (const auto& p : {s.points.p0, s.points.p1, s.points.p2, s.points.p3}) {
            out.low = {std::min(out.low.x, p.x), std::min(out.low.y, p.y)};
            out.high = {std::max(out.high.x, p.x), std::max(out.high.y, p.y)};
        }
        if (out.too_many)
            continue;
        if (s.curve)
            flatten_curve(s.points, tolerance, out.corners);
        else
            out.corners.push_back(s.points.p3);
        // Room for the repeated start and for repeats the next step drops.
        out.too_many = out.corners.size() > 2 * kMaxFillCorners + 2;
    }
    auto& c = out.corners;
    c.erase(std::unique(c.begin(), c.end(), same_point), c.end());
    if (c.size() > 1 && same_point(c.front(), c.back()))
        c.pop_back();
    out.too_many = out.too_many || c.size() > kMaxFillCorners;
    if (out.too_many)
        c.clear();
    return out;
}

void add_fills(drawing& out, const std::vector<fill_outline>& outlines, int layer, fill_rule rule) {
    const auto rings = rings_of(outlines);
    const auto groups = groups_of(rings);
    if (groups.size() != rings.size())
        return;
    // Each group's rings in path order; the groups in the order of their first ring.
    std::vector<std::vector<const fill_ring*>> members(rings.size());
    for (size_t i = 0; i < rings.size(); ++i)
        members[groups[i]].push_back(&rings[i]);
    for (size_t i = 0; i < rings.size(); ++i) {
        auto& group = members[groups[i]];
        if (group.empty() || group.front() != &rings[i])
            continue;
        size_t corners = 0;
        bool too_many = false;
        for (const auto* ring : group) {
            corners += ring->corners.size();
            too_many = too_many || ring->too_many;
        }
        if (!too_many && corners <= kMaxFillCorners)
            fill_group(out, group, layer, rule);
    }
}

} // namespace pdf2cad

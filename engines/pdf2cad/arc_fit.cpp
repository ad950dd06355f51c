#include "pdf2cad/arc_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pdf2cad {
namespace {

constexpr double kRelativeTolerance = 0.005; // of the radius
constexpr double kAbsoluteTolerance = 0.01;  // drawing units
constexpr double kMaxSweep = 180.5;          // degrees per curve
constexpr double kMinSweep = 0.5;

point minus(point a, point b) {
    return {a.x - b.x, a.y - b.y};
}
double length(point v) {
    return std::hypot(v.x, v.y);
}
double cross(point a, point b) {
    return a.x * b.y - a.y * b.x;
}
double dot(point a, point b) {
    return a.x * b.x + a.y * b.y;
}

// Centre of the circle through three points; none when they are (almost) on a line.
std::optional<point> circumcentre(point a, point b, point c) {
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double scale = std::max({length(minus(b, a)), length(minus(c, b)), 1e-9});
    if (std::fabs(d) < 1e-9 * scale * scale)
        return std::nullopt;
    const double a2 = dot(a, a), b2 = dot(b, b), c2 = dot(c, c);
    return point{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                 (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
}

// Direction the curve leaves its start (or arrives at its end) in; none when it has no length.
std::optional<point> tangent(point from, point near, point far) {
    point v = minus(near, from);
    if (length(v) < 1e-9)
        v = minus(far, from);
    if (length(v) < 1e-9)
        return std::nullopt;
    return v;
}

double degrees(point v) {
    return std::atan2(v.y, v.x) * 180 / std::numbers::pi;
}

} // namespace

point cubic_point(const cubic& c, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return {a * c.p0.x + b * c.p1.x + d * c.p2.x + e * c.p3.x,
            a * c.p0.y + b * c.p1.y + d * c.p2.y + e * c.p3.y};
}

std::optional<arc_piece> fit_arc(const cubic& curve) {
    const auto centre = circumcentre(curve.p0, cubic_point(curve, 0.5), curve.p3);
    const auto start = tangent(curve.p0, curve.p1, curve.p2);
    if (!centre || !start)
        return std::nullopt;
    const point radial = minus(curve.p0, *centre);
    const bool counter_clockwise = cross(radial, *start) > 0;
    const double from = degrees(radial);
    double sweep = degrees(minus(curve.p3, *centre)) - from;
    if (counter_clockwise && sweep < 0)
        sweep += 360;
    if (!counter_clockwise && sweep > 0)
        sweep -= 360;
    if (std::fabs(sweep) > kMaxSweep || std::fabs(sweep) < kMinSweep)
        return std::nullopt;
    // The curve must be the usual Bezier form of that arc: same handles, same points between.
    const arc_piece piece{*centre, length(radial), from, sweep};
    const cubic ideal = arc_bezier(piece);
    const double tolerance = kRelativeTolerance * piece.radius + kAbsoluteTolerance;
    if (length(minus(curve.p1, ideal.p1)) > tolerance ||
        length(minus(curve.p2, ideal.p2)) > tolerance ||
        length(minus(curve.p3, ideal.p3)) > tolerance)
        return std::nullopt;
    for (const double t : {0.25, 0.75})
        if (length(minus(cubic_point(curve, t), cubic_point(ideal, t))) > tolerance)
            return std::nullopt;
    return piece;
}

cubic arc_bezier(const arc_piece& piece) {
    const double a0 = piece.start_angle * std::numbers::pi / 180;
    const double a1 = (piece.start_angle + piece.sweep) * std::numbers::pi / 180;
    const double h = 4.0 / 3 * std::tan((a1 - a0) / 4) * piece.radius;
    const point c = piece.centre;
    const double r = piece.radius;
    const point p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    const point p3{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    return {p0,
            {p0.x - h * std::sin(a0), p0.y + h * std::cos(a0)},
            {p3.x + h * std::sin(a1), p3.y - h * std::cos(a1)},
            p3};
}

} // namespace pdf2cad

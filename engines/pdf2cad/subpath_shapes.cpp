/*
 * Turns one subpath's segments, in order, into entities through a builder that holds an open
 * polyline and an open arc run. A curve that fit_arc accepts extends the run when centre, radius
 * and direction agree; otherwise it closes the run and starts a new one. Other curves are
 * flattened into the polyline, and any arc ends the polyline so the pieces keep their order.
 * Without arcs, the whole subpath is one polyline carrying the closed flag.
 */
#include "pdf2cad/subpath_shapes.h"

#include <cmath>
#include <optional>

namespace pdf2cad {
namespace {

// Drawing units within which two points are one; lines shorter than this are dropped.
constexpr double kSamePoint = 0.01;

bool same(point a, point b, double tolerance = kSamePoint) {
    return std::hypot(a.x - b.x, a.y - b.y) <= tolerance;
}

// fmod keeps the sign, so −30 becomes 330 and 720 becomes 0.
double normal_angle(double degrees) {
    const double a = std::fmod(degrees, 360.0);
    return a < 0 ? a + 360 : a;
}

// Builds the entities of one subpath: a polyline being drawn and an arc run being extended.
class builder {
public:
    builder(drawing& out, int layer) : out_(out), layer_(layer) {}

    // The polyline takes its first point only when empty, so each later line adds only its end and
    // must start where the last ended.
    void line(point from, point to) {
        end_arc();
        if (line_.points.empty())
            line_.points.push_back(from);
        line_.points.push_back(to);
    }
    void curve(const cubic& c) {
        const auto piece = fit_arc(c);
        if (!piece) {
            end_arc();
            if (line_.points.empty())
                line_.points.push_back(c.p0);
            // The 12 points at t = 1/12 … 1 are added; p0 is added only when it starts a polyline.
            for (int i = 1; i <= kCurveSegments; ++i)
                line_.points.push_back(cubic_point(c, static_cast<double>(i) / kCurveSegments));
            return;
        }
        end_line();
        ++arcs_;
        if (run_ && continues(*piece)) {
            run_->sweep += piece->sweep;
            return;
        }
        end_arc();
        run_ = piece;
    }
    // Everything collected so far as one polyline, when the subpath held no arc.
    bool whole_polyline(bool closed) {
        if (arcs_ > 0)
            return false;
        line_.closed = closed;
        end_line();
        return true;
    }
    void finish() {
        end_line();
        end_arc();
    }

private:
    bool continues(const arc_piece& next) const {
        // With radius 10, centres and radii may differ by 0.05 + 0.01 = 0.06. The sweeps must also
        // share a direction.
        const double tolerance = 0.005 * run_->radius + kSamePoint;
        return same(run_->centre, next.centre, tolerance) &&
               std::fabs(run_->radius - next.radius) <= tolerance &&
               (run_->sweep > 0) == (next.sweep > 0);
    }
    void end_line() {
        if (line_.points.size() >= 2) {
            line_.layer = layer_;
            out_.polylines.push_back(std::move(line_));
        }
        line_ = {};
    }
    void end_arc() {
        if (!run_)
            return;
        const auto& a = *run_;
        // A sweep of 359.5° or more is a circle. A clockwise run is stored counter-clockwise from
        // its far end: start 90 with sweep −60 becomes 30 to 90.
        if (std::fabs(a.sweep) >= 359.5) {
            out_.circles.push_back({a.centre, a.radius, layer_});
        } else {
            const double start = a.sweep > 0 ? a.start_angle : a.start_angle + a.sweep;
            out_.arcs.push_back({a.centre, a.radius, normal_angle(start),
                                 normal_angle(start + std::fabs(a.sweep)), layer_});
        }
        run_.reset();
    }

    drawing& out_;
    int layer_;
    polyline line_;
    std::optional<arc_piece> run_;
    int arcs_ = 0;
};

} // namespace

void add_subpath(drawing& out, const std::vector<segment>& segments, bool closed, int layer) {
    if (segments.empty())
        return;
    builder shapes(out, layer);
    for (const auto& s : segments) {
        if (s.curve)
            shapes.curve(s.points);
        else if (!same(s.points.p0, s.points.p3))
            shapes.line(s.points.p0, s.points.p3);
    }
    if (shapes.whole_polyline(closed))
        return;
    // Pieces are open: the closing line is drawn as a line of its own.
    const point start = segments.front().points.p0, end = segments.back().points.p3;
    if (closed && !same(start, end))
        shapes.line(end, start);
    shapes.finish();
}

} // namespace pdf2cad

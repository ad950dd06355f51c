#pragma once
// Circles and circular arcs as PDF producers draw them: cubic Bezier curves of at most a half
// turn each (a circle is usually four quarter turns). A curve counts as an arc when it is the
// usual Bezier form of the arc through its ends and its middle (handles along the tangents,
// 4/3 tan(sweep/4) times the radius long) within half a percent of the radius.

#include <optional>

#include "pdf2cad/drawing.h"

namespace pdf2cad {

struct cubic {
    point p0, p1, p2, p3;
};

struct arc_piece {
    point centre;
    double radius = 0;
    double start_angle = 0; // of p0, degrees
    double sweep = 0;       // degrees, positive counter-clockwise
};

std::optional<arc_piece> fit_arc(const cubic& curve);

// The usual Bezier form of an arc of at most a half turn.
cubic arc_bezier(const arc_piece& piece);

// The point of the curve at t in [0, 1].
point cubic_point(const cubic& curve, double t);

} // namespace pdf2cad

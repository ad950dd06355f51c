#pragma once
// The content of a drawing as pdf2cad collects it: polylines, filled areas, circles, arcs and text
// lines in
// drawing units (PDF points, y growing upwards), each on the layer of its colour.

#include <string>
#include <vector>

namespace pdf2cad {

struct point {
    double x = 0;
    double y = 0;
};

struct layer {
    std::string name;
    int colour = 7; // AutoCAD colour index of the layer's entities; negative: the layer is off
};

// A dash pattern in drawing units: dashes positive, gaps negative, 0 a dot (DXF's convention).
struct line_type {
    std::string name;
    std::vector<double> pattern;
};

struct polyline {
    std::vector<point> points;
    bool closed = false;
    int layer = 0;
    int line_type = -1; // position in drawing::line_types; -1 for the layer's (continuous)
};

// A filled triangle or convex quadrilateral: its corners in order round its outline.
struct solid {
    std::vector<point> corners; // 3 or 4
    int layer = 0;
};

struct circle {
    point centre;
    double radius = 0;
    int layer = 0;
    int line_type = -1;
};

// Drawn counter-clockwise from the start angle to the end angle, in degrees from the x axis.
struct arc {
    point centre;
    double radius = 0;
    double start_angle = 0;
    double end_angle = 0;
    int layer = 0;
    int line_type = -1;
};

struct text_line {
    point at;          // start of the baseline
    double height = 0; // font size
    double angle = 0;  // baseline direction in degrees, counter-clockwise
    std::string text;  // UTF-8
    int layer = 0;
};

struct drawing {
    std::vector<layer> layers;         // entities refer to them by position
    std::vector<line_type> line_types; // dashed strokes refer to them by position
    std::vector<polyline> polylines;
    std::vector<solid> solids;
    std::vector<circle> circles;
    std::vector<arc> arcs;
    std::vector<text_line> texts;
};

} // namespace pdf2cad

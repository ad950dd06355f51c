#pragma once
// The content of a drawing as pdf2cad collects it: polylines and text lines in drawing units
// (PDF points, y growing upwards), each on the layer of its page.

#include <string>
#include <vector>

namespace pdf2cad {

struct point {
    double x = 0;
    double y = 0;
};

struct polyline {
    std::vector<point> points;
    bool closed = false;
    int layer = 0;
};

struct text_line {
    point at;          // start of the baseline
    double height = 0; // font size
    double angle = 0;  // baseline direction in degrees, counter-clockwise
    std::string text;  // UTF-8
    int layer = 0;
};

struct drawing {
    std::vector<std::string> layers; // names; entities refer to them by position
    std::vector<polyline> polylines;
    std::vector<text_line> texts;
};

} // namespace pdf2cad

#pragma once
// Where a line set at an angle goes in DrawingML, which places a shape level and turns it about
// its centre.

#include <string>

#include "pdf2office/page_model.h"

namespace pdf2office {

// The level box of a turned line (line.turned() must hold), lengthened by slack after the
// text's end, so that the text still starts where it did, and made at least min_thickness thick
// about the same middle.
box turned_box(const text_line& line, double slack, double min_thickness);

// An angle in degrees as a clockwise turn from 0 up to 360.
double clockwise(double degrees);

// DrawingML's rotation of an angle in degrees: 60000ths of a degree clockwise, less than a turn.
std::string drawing_rotation(double degrees);

} // namespace pdf2office

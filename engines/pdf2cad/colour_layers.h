#pragma once
// Layers by colour: every colour of the page content gets a layer "COLOR_RRGGBB" (hexadecimal,
// upper case) whose DXF colour is the nearest AutoCAD colour index, so a CAD program shows each
// entity in about its PDF colour while the entities themselves stay BYLAYER.

#include <cstdint>
#include <string>

#include "pdf2cad/drawing.h"

namespace pdf2cad {

struct rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// "COLOR_RRGGBB".
std::string colour_layer_name(rgb colour);

// The nearest colour of the 255 AutoCAD colours (1..255) by RGB distance. Black and white both
// give 7, the colour CAD programs show in contrast to their background.
int nearest_colour_index(rgb colour);

// Position of the colour's layer in the drawing, adding the layer on first use.
int colour_layer(drawing& content, rgb colour);

// White fills of a PDF mask what lies below them on white paper (the boxes behind labels). CAD has
// no paper colour: colour 7 draws them black on a white background, over the labels. They go to
// the layer "MASKS", which is off, so that they are kept but not drawn.
bool is_mask_fill(rgb colour, bool filled);
int mask_layer(drawing& content);

// The sheet's edge: each page's boundary is a closed rectangle on the layer "PAGE_FRAME" (grey,
// on), so a CAD user sees where the page ends.
int page_frame_layer(drawing& content);

// Position of the line type with the dash pattern (PDF's: dash, gap, ... in drawing units,
// starting at `phase`), adding "DASHED_<n>" on first use; -1 for a solid line.
int dash_line_type(drawing& content, const std::vector<double>& dashes, double phase);

} // namespace pdf2cad

#pragma once
// Text for XML content and attributes.

#include <string>
#include <string_view>

namespace pdf2office {

// Escapes &, <, >, " and drops characters XML cannot hold.
std::string xml_escape(std::string_view text);

// "RRGGBB" of a colour.
std::string hex_color(unsigned color);

// Integer text of a rounded value.
std::string whole(double value);

} // namespace pdf2office

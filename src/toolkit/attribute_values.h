#pragma once
// Parsing of layout attribute values (internal to the toolkit). Malformed parts read as 0 / false.

#include <string_view>

#include "toolkit/geometry.h"

namespace toolkit::detail {

// "true" / "1" are true; everything else is false.
bool parse_bool(std::string_view text);
// Decimal integer, optionally signed; leading and trailing blanks ignored; garbage reads as 0.
int parse_int(std::string_view text);
// "l,t,r,b"; missing parts are 0.
rect parse_rect(std::string_view text);
// "cx,cy"; missing parts are 0.
size parse_size(std::string_view text);
// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB" or decimal.
colour parse_colour(std::string_view text);

} // namespace toolkit::detail

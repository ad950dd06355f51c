#pragma once
// The letters a glyph stands for, from its name, where the PDF gives no Unicode for it: ligatures
// named as Adobe's glyph list names them ("fi", "ffl", "f_f_i", "T_h.alt", "uni0066_uni0069")
// and the check marks, crosses and dots of ZapfDingbats that form fields draw.

#include <array>
#include <string_view>

namespace pdf2office {

struct glyph_letters {
    int count = 0;
    std::array<int, 8> letters{}; // code points, count of them used
};

// A ligature name's letters ("f_i" gives f, i; "ffi" and "uniFB03" give f, f, i); none (count 0)
// for any other name, or when a part of the name is no known glyph.
glyph_letters ligature_letters(std::string_view name) noexcept;

// The character of a glyph name of the ZapfDingbats font ("a20" gives U+2714) for the marks that
// check boxes and radio buttons draw; 0 for other names.
int dingbat_mark(std::string_view name) noexcept;

// The letters of a glyph name, whatever it is: a ligature's letters, else the one character Adobe's
// list gives the name ("eacute", "uni00E9", "u1F600"); none for names of no known character
// ("g123", ".notdef").
glyph_letters name_letters(std::string_view name) noexcept;

} // namespace pdf2office

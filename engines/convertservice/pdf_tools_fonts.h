#pragma once
// Embedded fonts cut down to the glyphs the document draws, for compression. Not thread-safe: one
// document per call.

#include <qpdf/QPDF.hh>

namespace convertservice {

// Every whole embedded TrueType program (FontFile2) and OpenType program (FontFile3 /OpenType)
// that only simple TrueType or Type1 fonts, or Type0 fonts over a CIDFontType2 under the Identity
// CMaps, draw with is replaced by the subset of the glyphs their shown codes reach, glyph ids kept,
// and its fonts' names get a subset tag ("ABCDEF+Name"). A program stays as it is when it already
// is a subset (its name is tagged), is a bare CFF or Type 1 program, may be drawn from somewhere
// the text was not followed (see pdf_tools_font_uses.h), or when its subset is not smaller.
// Returns how many programs were replaced.
int subset_fonts(QPDF& pdf);

} // namespace convertservice

#pragma once
// A smaller font program keeping only some glyphs, each at its own glyph id, so that a PDF's codes,
// CIDs and CIDToGIDMaps still reach the same glyphs. Thread-safe (no shared state).

#include <optional>
#include <set>
#include <string>

#include "convertservice/pdf_tools_font_glyphs.h"

namespace convertservice {

// The subset of `program` (TrueType or OpenType) with `glyphs` (0 always kept, with its outline).
// Layout tables, which PDF readers never consult, are dropped; hinting stays. With `for_codes`
// (simple fonts, whose codes readers look up by character map and glyph name) the cmap table is
// kept whole and the glyph names stay; otherwise the cmap keeps the characters of the kept glyphs,
// for readers that take a text's Unicode from it. Nothing when the subsetter fails.
std::optional<std::string> subset_font_program(const font_program& program,
                                               const std::set<unsigned>& glyphs, bool for_codes);

} // namespace convertservice

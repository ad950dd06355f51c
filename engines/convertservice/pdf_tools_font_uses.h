#pragma once
// Which character codes each font of a document shows: the text of the pages' content streams,
// the forms they draw and the appearances of their annotations, followed with the text state
// (fonts set by Tf or an ExtGState, saved and restored with q and Q, inherited by forms). Fonts
// that may draw from places not followed here (Type 3 glyphs, patterns, soft masks, form fields'
// default resources, content that cannot be parsed, pages not in the page tree) are reported as
// doubtful: their glyphs cannot all be known. Not thread-safe: one document per call; the handles
// live as long as the document.

#include <qpdf/QPDF.hh>
#include <set>
#include <vector>

namespace convertservice {

struct font_use {
    QPDFObjectHandle font; // the font dictionary (a simple font or a Type0 font)
    // Codes shown: bytes for simple fonts; for Type0 fonts two-byte codes, which are the CIDs
    // under the Identity CMaps.
    std::set<unsigned> codes;
    bool two_byte = false;
    // A Type0 font whose CMap is not Identity-H or Identity-V: its CIDs are not known here.
    bool untraced_cmap = false;
};

struct font_uses {
    std::vector<font_use> fonts;
    std::vector<QPDFObjectHandle> doubtful; // font dictionaries
};

font_uses trace_font_uses(QPDF& pdf);

} // namespace convertservice

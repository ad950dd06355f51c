#pragma once
// Which glyphs of an embedded font program a PDF reader draws for the character codes a font
// shows, over every way readers look them up, so that a subset keeping these glyphs draws the
// same. Not thread-safe: one program per thread.

#include <memory>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>

#include "convertservice/pdf_tools_font_cmap.h"

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace convertservice {

// A TrueType or OpenType font program, with its character maps and its glyph names (the post
// table's, or the CFF charset's).
class font_program {
public:
    explicit font_program(std::string bytes);
    ~font_program();
    font_program(const font_program&) = delete;
    font_program& operator=(const font_program&) = delete;

    const std::string& bytes() const { return bytes_; }
    const font_cmaps& cmaps() const { return cmaps_; }
    // Outlines in CFF ("CFF " table) rather than TrueType's glyf.
    bool cff() const { return cmaps_.has_table("CFF ") || cmaps_.has_table("CFF2"); }
    unsigned glyph_count() const;
    // The glyph named `name` (0 when there is none).
    unsigned glyph_named(const std::string& name) const;
    hb_face_t* face() const { return face_; }

private:
    std::string bytes_;
    font_cmaps cmaps_;
    hb_blob_t* blob_;
    hb_face_t* face_;
    hb_font_t* font_;
};

// The glyphs a simple font (TrueType, or Type1 with an OpenType program) draws for `codes`
// (bytes): the union of its cmap subtables' answers for the code, the code in the symbol range
// (0xF000...), the Unicode and Mac Roman code of the code's glyph name under the font's encoding,
// and the glyph of that name (for a code the encoding leaves unnamed, the Unicode of its standard
// encoding name); the code itself where the program has no cmap. Nothing when a code
// has a name that neither the glyph list nor the program knows, or a CFF program would draw a code
// through its own built-in encoding (no name from the PDF's encoding).
std::optional<std::set<unsigned>> simple_font_glyphs(QPDFObjectHandle font,
                                                     const std::set<unsigned>& codes,
                                                     const font_program& program);

// The glyphs a CID font (CIDFontType2) draws for `cids`, through its CIDToGIDMap (identity when
// absent). Nothing when the map cannot be read.
std::optional<std::set<unsigned>> cid_font_glyphs(QPDFObjectHandle cid_font,
                                                  const std::set<unsigned>& cids);

} // namespace convertservice

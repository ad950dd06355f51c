/*
 * Works out which glyph ids of an embedded font program given codes can reach. For simple fonts it
 * collects candidates in each of the ways readers resolve a code: cmap lookups by the code itself
 * and by the code in the 0xF000, 0xF100 and 0xF200 ranges, and by the Unicode and Mac Roman values
 * of the code's glyph name, plus the program's own glyph for that name through HarfBuzz. It
 * returns nullopt when a code's glyph cannot be pinned down. For CID fonts the CIDs are mapped
 * through /CIDToGIDMap. Every set either function returns contains glyph 0.
 */
#include "convertservice/pdf_tools_font_glyphs.h"

#include <array>
#include <cstring>
#include <harfbuzz/hb.h>

extern "C" {
#include <mupdf/fitz.h>
}

namespace convertservice {
namespace {

constexpr int kUnknownUnicode = 0xFFFD; // the glyph list's answer for a name it does not know

using encoding_names = std::array<std::string, 256>; // empty: no name for the code

// Any other name returns null, which leaves every code without a base name.
const char* const* base_encoding(const std::string& name) {
    if (name == "/WinAnsiEncoding")
        return fz_glyph_name_from_win_ansi;
    if (name == "/MacRomanEncoding")
        return fz_glyph_name_from_mac_roman;
    if (name == "/MacExpertEncoding")
        return fz_glyph_name_from_mac_expert;
    if (name == "/StandardEncoding")
        return fz_glyph_name_from_adobe_standard;
    return nullptr;
}

// A null entry in the table becomes an empty name.
void fill_from(const char* const* table, encoding_names& names) {
    if (!table)
        return;
    for (std::size_t c = 0; c < 256; ++c)
        names[c] = table[c] ? table[c] : "";
}

// The glyph names the PDF's encoding gives each code (the program's own encoding left out).
encoding_names names_of(QPDFObjectHandle font) {
    encoding_names names;
    auto encoding = font.getKey("/Encoding");
    if (encoding.isName()) {
        fill_from(base_encoding(encoding.getName()), names);
    } else if (encoding.isDictionary()) {
        if (auto base = encoding.getKey("/BaseEncoding"); base.isName())
            fill_from(base_encoding(base.getName()), names);
        auto differences = encoding.getKey("/Differences");
        if (differences.isArray()) {
            // An integer sets the code for the names that follow, and each name takes one code and
            // moves on: [32 /space /a 65 /A] gives 32 space, 33 a and 65 A. Codes outside 0-255
            // are skipped but still counted, and substr(1) drops the leading slash.
            long long code = 0;
            for (auto& item : differences.getArrayAsVector()) {
                if (item.isInteger()) {
                    code = item.getIntValue();
                } else if (item.isName()) {
                    if (code >= 0 && code < 256)
                        names[static_cast<std::size_t>(code)] = item.getName().substr(1);
                    ++code;
                }
            }
        }
    }
    // .notdef counts as having no name.
    for (auto& name : names)
        if (name == ".notdef")
            name.clear();
    return names;
}

// The first code whose Mac Roman name matches, or -1.
int mac_roman_code(const std::string& name) {
    for (int c = 0; c < 256; ++c)
        if (const char* n = fz_glyph_name_from_mac_roman[c]; n && name == n)
            return c;
    return -1;
}

} // namespace

// The cmaps and the HarfBuzz blob both read bytes_'s storage in place (read-only mode, no copy),
// so bytes_ must not change while this object lives.
font_program::font_program(std::string bytes)
    : bytes_(std::move(bytes)), cmaps_(bytes_),
      blob_(hb_blob_create(bytes_.data(), static_cast<unsigned>(bytes_.size()),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr)),
      face_(hb_face_create(blob_, 0)), font_(hb_font_create(face_)) {}

// Released in the reverse order of creation: font, then face, then blob.
font_program::~font_program() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
}

unsigned font_program::glyph_count() const {
    return hb_face_get_glyph_count(face_);
}

// 0 when the program has no glyph by that name, which cannot be told apart from glyph 0.
unsigned font_program::glyph_named(const std::string& name) const {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_glyph_from_name(font_, name.c_str(), static_cast<int>(name.size()), &glyph))
        return 0;
    return glyph;
}

// Codes above 255 cannot occur in a simple font, so such a set is refused. Code 0x41 is looked up
// under 0x41, 0xF041, 0xF141 and 0xF241.
std::optional<std::set<unsigned>> simple_font_glyphs(QPDFObjectHandle font,
                                                     const std::set<unsigned>& codes,
                                                     const font_program& program) {
    const auto names = names_of(font);
    const auto& cmaps = program.cmaps();
    std::set<unsigned> glyphs{0};
    for (const unsigned code : codes) {
        if (code > 255)
            return std::nullopt;
        const auto& name = names[code];
        if (name.empty() && program.cff())
            return std::nullopt; // drawn through the program's built-in encoding
        for (const std::uint32_t key : {code, 0xF000 | code, 0xF100 | code, 0xF200 | code})
            cmaps.lookup(key, glyphs);
        // With no cmap subtable at all, the code itself is the glyph id.
        if (cmaps.empty())
            glyphs.insert(code);
        if (name.empty()) {
            // Some readers name such codes by the standard encoding.
            if (const char* standard = fz_glyph_name_from_adobe_standard[code])
                if (const int unicode = fz_unicode_from_glyph_name(standard);
                    unicode != kUnknownUnicode)
                    cmaps.lookup(static_cast<std::uint32_t>(unicode), glyphs);
            continue;
        }
        // For example, the name "A" is looked up under U+0041 and under its Mac Roman code 65.
        const int unicode = fz_unicode_from_glyph_name(name.c_str());
        if (unicode != kUnknownUnicode)
            cmaps.lookup(static_cast<std::uint32_t>(unicode), glyphs);
        if (const int mac = mac_roman_code(name); mac >= 0)
            cmaps.lookup(static_cast<std::uint32_t>(mac), glyphs);
        // A name the program does not know is allowed only if it has a Unicode value that the
        // cmaps were asked about above.
        const unsigned named = program.glyph_named(name);
        if (named != 0)
            glyphs.insert(named);
        else if (unicode == kUnknownUnicode)
            return std::nullopt; // a name readers would guess at
    }
    return glyphs;
}

// With no map or /Identity, each CID is its glyph id. A stream gives two big-endian bytes per CID,
// so CID 3 reads bytes 6 and 7; a CID past the stream's end adds nothing. Any other kind of map,
// or a stream that cannot be read, returns nullopt.
std::optional<std::set<unsigned>> cid_font_glyphs(QPDFObjectHandle cid_font,
                                                  const std::set<unsigned>& cids) {
    std::set<unsigned> glyphs{0};
    auto map = cid_font.getKey("/CIDToGIDMap");
    if (map.isNull() || map.isNameAndEquals("/Identity")) {
        glyphs.insert(cids.begin(), cids.end());
        return glyphs;
    }
    if (!map.isStream())
        return std::nullopt;
    std::shared_ptr<Buffer> data;
    try {
        data = map.getStreamData(qpdf_dl_generalized);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto* bytes = data->getBuffer();
    for (const unsigned cid : cids) {
        const std::size_t at = 2 * static_cast<std::size_t>(cid);
        if (at + 1 < data->getSize())
            glyphs.insert(static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1]));
    }
    return glyphs;
}

} // namespace convertservice

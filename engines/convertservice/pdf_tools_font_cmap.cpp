/*
 * Reads an sfnt font's table directory and its cmap table, and maps character codes to glyph ids.
 * The constructor records each table's tag and bytes, then keeps the cmap subtables in formats 0,
 * 4, 6 and 12; a subtable in any other format except 14, or one whose offset falls outside the
 * table, marks the maps unreadable. lookup asks every kept subtable whatever its platform and
 * gathers every nonzero answer, so a code that two subtables map differently yields both glyphs.
 * All reads go through u16, which returns 0 past the end of the data, so damaged offsets produce
 * zeros instead of out-of-range reads.
 */
#include "convertservice/pdf_tools_font_cmap.h"

namespace convertservice {
namespace {

// Big-endian, as sfnt data is stored.
std::uint32_t u16(std::string_view d, std::size_t at) {
    if (at + 2 > d.size())
        return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at]) << 8 |
                                      static_cast<unsigned char>(d[at + 1]));
}

std::uint32_t u32(std::string_view d, std::size_t at) {
    return u16(d, at) << 16 | u16(d, at + 2);
}

// Format 4: the segment count doubled sits at 6 and the end codes start at 14; after two pad bytes
// come the start codes, the deltas and the range offsets, each array with one entry per segment.
// The first segment whose end code is at least the key decides the answer.
std::uint16_t format4(std::string_view d, std::uint32_t key) {
    if (key > 0xFFFF || d.size() < 14)
        return 0;
    const std::size_t segments = u16(d, 6) / 2;
    const std::size_t ends = 14;
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t offsets = deltas + 2 * segments;
    // Checks that all four arrays fit; reads in the glyph array beyond them are bounded by u16.
    if (offsets + 2 * segments > d.size())
        return 0;
    for (std::size_t s = 0; s < segments; ++s) {
        if (key > u16(d, ends + 2 * s))
            continue;
        const std::uint32_t start = u16(d, starts + 2 * s);
        if (key < start)
            return 0;
        const std::uint32_t delta = u16(d, deltas + 2 * s);
        const std::uint32_t range = u16(d, offsets + 2 * s);
        if (range == 0)
            return static_cast<std::uint16_t>((key + delta) & 0xFFFF);
        // The range offset counts from its own entry, so segment s with range 4 and key - start =
        // 1 reads at offsets + 2s + 4 + 2.
        const std::size_t at = offsets + 2 * s + range + 2 * (key - start);
        const std::uint32_t glyph = u16(d, at);
        // A zero in the glyph array stays 0; the delta is not applied to it.
        return glyph == 0 ? 0 : static_cast<std::uint16_t>((glyph + delta) & 0xFFFF);
    }
    return 0;
}

// Format 12: the group count is at 12, then groups of 12 bytes (first code, last code, first
// glyph) start at 16. The loop also stops at the end of the data, whatever the count says.
std::uint16_t format12(std::string_view d, std::uint32_t key) {
    const std::size_t groups = u32(d, 12);
    for (std::size_t g = 0; g < groups && 16 + 12 * g + 12 <= d.size(); ++g) {
        const std::size_t at = 16 + 12 * g;
        const std::uint32_t first = u32(d, at);
        const std::uint32_t last = u32(d, at + 4);
        if (key >= first && key <= last)
            return static_cast<std::uint16_t>(u32(d, at + 8) + (key - first));
    }
    return 0;
}

} // namespace

// Accepts the three sfnt version tags and nothing else. Table records of 16 bytes (tag, checksum,
// offset, length) start at 12; a record that points outside the font ends reading and leaves sfnt_
// false.
font_cmaps::font_cmaps(std::string_view font) : font_(font) {
    const std::uint32_t version = u32(font, 0);
    if (version != 0x00010000 && version != 0x74727565 /* true */ &&
        version != 0x4F54544F /* OTTO */)
        return;
    const std::size_t count = u16(font, 4);
    if (12 + 16 * count > font.size())
        return;
    for (std::size_t t = 0; t < count; ++t) {
        const std::size_t record = 12 + 16 * t;
        const std::size_t offset = u32(font, record + 8);
        const std::size_t length = u32(font, record + 12);
        if (offset > font.size() || length > font.size() - offset)
            return;
        tables_.emplace_back(font.substr(record, 4), font.substr(offset, length));
    }
    sfnt_ = true;
    std::string_view cmap;
    // If several tables are tagged "cmap", the last one is used.
    for (const auto& [tag, data] : tables_)
        if (tag == "cmap")
            cmap = data;
    if (cmap.empty())
        return;
    // Encoding records are 8 bytes each from byte 4, with the subtable's offset in their last four
    // bytes.
    const std::size_t records = u16(cmap, 2);
    if (4 + 8 * records > cmap.size()) {
        unreadable_ = true;
        return;
    }
    for (std::size_t r = 0; r < records; ++r) {
        const std::size_t offset = u32(cmap, 4 + 8 * r + 4);
        // One bad record marks the maps unreadable, but the remaining records are still read.
        if (offset + 2 > cmap.size()) {
            unreadable_ = true;
            continue;
        }
        const auto format = static_cast<std::uint16_t>(u16(cmap, offset));
        if (format == 0 || format == 4 || format == 6 || format == 12)
            subtables_.push_back({format, cmap.substr(offset)});
        else if (format != 14) // variation sequences: no reader of PDF fonts consults them
            unreadable_ = true;
    }
}

bool font_cmaps::has_table(std::string_view tag) const {
    for (const auto& table : tables_)
        if (table.first == tag)
            return true;
    return false;
}

std::uint16_t font_cmaps::glyph_of(const subtable& s, std::uint32_t key) const {
    const auto d = s.data;
    switch (s.format) {
    case 0:
        // Format 0 is a 256-byte array at byte 6, indexed by the code.
        return key < 256 && 6 + key < d.size() ? static_cast<unsigned char>(d[6 + key]) : 0;
    case 4:
        return format4(d, key);
    case 6: {
        // Format 6 holds the first code at 6, the entry count at 8 and the glyph array at 10.
        const std::uint32_t first = u16(d, 6);
        const std::uint32_t count = u16(d, 8);
        return key >= first && key - first < count
                   ? static_cast<std::uint16_t>(u16(d, 10 + 2 * (key - first)))
                   : 0;
    }
    case 12:
        return format12(d, key);
    default:
        return 0;
    }
}

// Glyph 0 is never added, since it is also what every miss returns.
void font_cmaps::lookup(std::uint32_t key, std::set<unsigned>& out) const {
    for (const auto& s : subtables_)
        if (const auto glyph = glyph_of(s, key); glyph != 0)
            out.insert(glyph);
}

} // namespace convertservice

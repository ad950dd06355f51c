#pragma once
// The character maps of a TrueType or OpenType font program, read as PDF readers read them to find
// the glyph of a character code: every subtable, whatever its platform. Thread-safe once made
// (read-only).

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace convertservice {

class font_cmaps {
public:
    // `font` is the whole program (an sfnt: TrueType or OpenType); it must outlive this.
    explicit font_cmaps(std::string_view font);

    // The program is an sfnt whose table directory could be read.
    bool sfnt() const { return sfnt_; }
    // The program has a table with this tag ("glyf", "CFF ").
    bool has_table(std::string_view tag) const;
    // A subtable that readers consult is in a format not read here (or is damaged).
    bool unreadable() const { return unreadable_; }
    // No subtable at all: readers then take the code as the glyph id.
    bool empty() const { return subtables_.empty(); }

    // Adds to `out` the glyph ids (not 0) that any subtable gives `key`.
    void lookup(std::uint32_t key, std::set<unsigned>& out) const;

private:
    struct subtable {
        std::uint16_t format;
        std::string_view data; // from the subtable's start to the table's end
    };
    std::uint16_t glyph_of(const subtable& s, std::uint32_t key) const;

    std::string_view font_;
    std::vector<std::pair<std::string_view, std::string_view>> tables_; // tag, data
    std::vector<subtable> subtables_;
    bool sfnt_ = false;
    bool unreadable_ = false;
};

} // namespace convertservice

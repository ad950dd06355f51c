/*
 * Cuts a font program down with HarfBuzz's subsetter and returns the new program's bytes. The
 * subset input keeps glyph 0 and the requested glyphs at their old ids and drops the layout
 * tables. With `for_codes` it copies cmap whole and keeps glyph names; otherwise it rebuilds cmap
 * from the characters that add_characters_of finds for the kept glyphs. Each HarfBuzz object is
 * held by a unique_ptr with its matching destroy call, so every early return releases what was
 * made.
 */
#include "convertservice/pdf_tools_font_subset.h"

#include <harfbuzz/hb-subset.h>
#include <harfbuzz/hb.h>
#include <memory>

namespace convertservice {
namespace {

// These deleters let unique_ptr hand each HarfBuzz object back to its own destroy function.
struct input_deleter {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
struct face_deleter {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct blob_deleter {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct set_deleter {
    void operator()(hb_set_t* set) const { hb_set_destroy(set); }
};
struct font_deleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};

// Characters whose glyph (by the program's Unicode cmap) is kept.
void add_characters_of(const font_program& program, const std::set<unsigned>& glyphs,
                       hb_set_t* characters) {
    std::unique_ptr<hb_set_t, set_deleter> all(hb_set_create());
    hb_face_collect_unicodes(program.face(), all.get());
    std::unique_ptr<hb_font_t, font_deleter> font(hb_font_create(program.face()));
    hb_codepoint_t c = HB_SET_VALUE_INVALID;
    // Keeps a character when its nominal glyph is one of the kept glyphs. For example, with U+0041
    // mapped to glyph 36 and glyphs {0, 36}, only U+0041 is added.
    while (hb_set_next(all.get(), &c)) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font.get(), c, &glyph) && glyphs.count(glyph) != 0)
            hb_set_add(characters, c);
    }
}

} // namespace

std::optional<std::string> subset_font_program(const font_program& program,
                                               const std::set<unsigned>& glyphs, bool for_codes) {
    std::unique_ptr<hb_subset_input_t, input_deleter> input(hb_subset_input_create_or_fail());
    if (!input)
        return std::nullopt;
    // The input's own glyph set is filled in place. Glyph 0 goes in even when `glyphs` lacks it.
    hb_set_t* kept = hb_subset_input_glyph_set(input.get());
    hb_set_add(kept, 0);
    for (const unsigned glyph : glyphs)
        hb_set_add(kept, glyph);
    // Retaining glyph ids leaves empty slots for dropped glyphs, so codes, CIDs and CIDToGIDMaps
    // that name glyph ids need no rewriting.
    unsigned flags = HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE;
    if (for_codes) {
        flags |= HB_SUBSET_FLAGS_GLYPH_NAMES;
        // Listing cmap as a table not to subset copies it whole, because simple fonts reach glyphs
        // through its subtables rather than through a Unicode set.
        hb_set_add(hb_subset_input_set(input.get(), HB_SUBSET_SETS_NO_SUBSET_TABLE_TAG),
                   HB_TAG('c', 'm', 'a', 'p'));
    } else {
        add_characters_of(program, glyphs, hb_subset_input_unicode_set(input.get()));
    }
    hb_subset_input_set_flags(input.get(), flags);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag :
         {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
          HB_TAG('M', 'A', 'T', 'H'), HB_TAG('h', 'd', 'm', 'x'), HB_TAG('V', 'D', 'M', 'X')})
        hb_set_add(dropped, tag);

    std::unique_ptr<hb_face_t, face_deleter> subset(hb_subset_or_fail(program.face(), input.get()));
    if (!subset)
        return std::nullopt;
    // The blob's bytes are copied into the returned string before the unique_ptr releases the
    // blob.
    std::unique_ptr<hb_blob_t, blob_deleter> blob(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob.get(), &length);
    // An empty result counts as a failure, like a failed subset.
    if (!data || length == 0)
        return std::nullopt;
    return std::string(data, length);
}

} // namespace convertservice

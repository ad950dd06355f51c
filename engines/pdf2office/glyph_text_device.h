#pragma once
// A MuPDF device in front of the structured-text device that gives glyphs without a usable Unicode
// value the letters their names stand for: ligatures named "f_i" or "f_f_l" (which MuPDF reads as
// their first letter), glyphs MuPDF maps to nothing, and ZapfDingbats check marks.
//
// Glyph names come from the font program (FreeType) or, for Type 3 fonts, which MuPDF keeps no
// names for, from the /Differences of the page's Type 3 font dictionaries.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <array>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pdf2office {

// The glyph names of the Type 3 fonts a page uses (in its resources, its forms, patterns and Type 3
// fonts, at a bounded depth). The fonts stay loaded while this lives, so the page's run meets the
// same MuPDF fonts. Belongs to the thread of its context, which must outlive it.
class type3_names {
public:
    // Reads the page's fonts; a PDF page only (others have no names to give). Never throws a MuPDF
    // error; a damaged dictionary only loses its names.
    type3_names(fz_context* ctx, fz_page* page);
    ~type3_names();
    type3_names(const type3_names&) = delete;
    type3_names& operator=(const type3_names&) = delete;

    // The name of code `code` of the font; null when the font or its code has none.
    const char* name(const fz_font* font, int code) const noexcept;

private:
    void walk(pdf_obj* resources, int depth);
    void add_font(pdf_obj* resources, pdf_obj* font);

    fz_context* ctx_;
    pdf_document* doc_ = nullptr;
    std::vector<pdf_font_desc*> loaded_;
    std::unordered_map<const fz_font*, std::array<std::string, 256>> names_;
    std::set<int> visited_; // object numbers walked
};

// Passes every call on to target, text with the letters above. names may be null. Drop with
// fz_drop_device after closing; target is not closed or dropped by it. MuPDF errors propagate.
fz_device* new_glyph_text_device(fz_context* ctx, const type3_names* names, fz_device* target);

} // namespace pdf2office

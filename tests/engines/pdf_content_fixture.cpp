/*
 * Builds test PDFs, renders their first page or lines of text to grey PNG images, and counts
 * pages, all through MuPDF's C API. Each public function opens a fresh context in with_context,
 * hands it to one worker (make, render, draw_text or count) and drops the context again. The
 * workers run their MuPDF calls inside fz_try, release what they made in fz_always and report
 * failure as false, which with_context turns into std::runtime_error. count_pages differs: its
 * worker always reports success and passes -1 back instead of throwing.
 */
#include "pdf_content_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "mupdf_page_writer.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace engines_test {
namespace {

// MuPDF unwinds with longjmp: nothing in these functions may have a destructor.
bool make(fz_context* ctx, const char* path, const std::string* pages, size_t count) {
    pdf_document* doc = nullptr;
    fz_font* font = nullptr;
    bool ok = true;
    // fz_var keeps these locals valid after a longjmp back into fz_catch; without it their values
    // could be lost and the wrong pointers dropped.
    fz_var(doc);
    fz_var(font);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        font = fz_new_base14_font(ctx, "Helvetica");
        // One font object serves every page: each page's /F1 entry refers to it.
        pdf_obj* font_ref = pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
        for (size_t i = 0; i < count; ++i) {
            pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
            pdf_obj* fonts = pdf_dict_puts_dict(ctx, resources, "Font", 1);
            pdf_dict_puts(ctx, fonts, "F1", font_ref);
            engines_test::append_a4_page(ctx, doc, resources, pages[i]);
            pdf_drop_obj(ctx, resources);
        }
        // font_ref is dropped only after the loop, once every page's font dictionary has taken it.
        pdf_drop_obj(ctx, font_ref);
        pdf_write_options options = pdf_default_write_options;
        pdf_save_document(ctx, doc, path, &options);
    }
    // Runs after the try block whether it threw or not; pointers still null because their creation
    // failed are dropped as no-ops.
    fz_always(ctx) {
        fz_drop_font(ctx, font);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

bool render(fz_context* ctx, const char* pdf, const char* png, int dpi) {
    fz_document* doc = nullptr;
    fz_pixmap* pixmap = nullptr;
    bool ok = true;
    fz_var(doc);
    fz_var(pixmap);
    fz_var(ok);
    fz_try(ctx) {
        doc = &pdf_open_document(ctx, pdf)->super;
        // PDF units are 1/72 inch, so 300 dpi gives a zoom of about 4.17 and turns an A4 page of
        // 595 by 842 units into about 2479 by 3508 pixels.
        const float zoom = static_cast<float>(dpi) / 72;
        // Page index 0 is the first page; the pixmap is grey with no alpha.
        pixmap = fz_new_pixmap_from_page_number(ctx, doc, 0, fz_scale(zoom, zoom),
                                                fz_device_gray(ctx), 0);
        fz_save_pixmap_as_png(ctx, pixmap, png);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

// Carries render_text_png's arguments as raw pointers into the caller's objects, so draw_text
// holds nothing with a destructor; those objects outlive the call because the picture exists only
// during it.
struct text_picture {
    const char* png;
    const char* font_file;
    int font_index;
    const std::string* lines;
    size_t count;
    float points;
    int dpi;
};

bool draw_text(fz_context* ctx, const text_picture& picture) {
    fz_font* font = nullptr;
    fz_text* text = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    bool ok = true;
    fz_var(font);
    fz_var(text);
    fz_var(pixmap);
    fz_var(device);
    fz_var(ok);
    fz_try(ctx) {
        font = fz_new_font_from_file(ctx, nullptr, picture.font_file, picture.font_index, 0);
        text = fz_new_text(ctx);
        // Lines are 1.5 times the size apart: at 14 points, 21 points.
        const float leading = picture.points * 1.5f;
        float widest = 0;
        for (size_t i = 0; i < picture.count; ++i) {
            // The negative fourth entry flips the y axis so glyphs stand upright in a top-down
            // image; line i's baseline sits at 36 + leading × (i + 1), so at 14 points the first
            // two baselines fall at 57 and 78, under a half-inch margin.
            const fz_matrix start = fz_make_matrix(picture.points, 0, 0, -picture.points, 36,
                                                   36 + leading * static_cast<float>(i + 1));
            const fz_matrix end = fz_show_string(ctx, text, font, start, picture.lines[i].c_str(),
                                                 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
            // end.e is the pen's x after the line's last glyph, so widest ends as the right edge
            // of the longest line.
            widest = std::max(widest, end.e);
        }
        const float zoom = static_cast<float>(picture.dpi) / 72;
        // The picture adds 36 points of margin right of the widest line and one leading under the
        // last baseline: three lines at 14 points give 36 + 21 × 4 = 120 points of height, 500
        // pixels at 300 dpi.
        const fz_irect area = fz_round_rect(fz_transform_rect(
            fz_make_rect(0, 0, widest + 36, 36 + leading * static_cast<float>(picture.count + 1)),
            fz_scale(zoom, zoom)));
        pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), area, nullptr, 0);
        // Records the resolution in the pixmap so the saved PNG carries it.
        fz_set_pixmap_resolution(ctx, pixmap, picture.dpi, picture.dpi);
        // Paints the background white, 255 in grey, before the black text goes on.
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        device = fz_new_draw_device(ctx, fz_scale(zoom, zoom), pixmap);
        const float black = 0;
        fz_fill_text(ctx, device, text, fz_identity, fz_device_gray(ctx), &black, 1,
                     fz_default_color_params);
        // Closing the device finishes the drawing before the pixels are saved.
        fz_close_device(ctx, device);
        fz_save_pixmap_as_png(ctx, pixmap, picture.png);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_text(ctx, text);
        fz_drop_font(ctx, font);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

int count(fz_context* ctx, const char* pdf) {
    pdf_document* doc = nullptr;
    // -1 stays the answer when opening or counting throws.
    int pages = -1;
    fz_var(doc);
    fz_var(pages);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, pdf);
        pages = pdf_count_pages(ctx, doc);
    }
    fz_always(ctx) {
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        pages = -1;
    }
    return pages;
}

template <class Work>
void with_context(const std::string& what, Work work) {
    // A fresh context for each call: no MuPDF state is shared between calls.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr)
        throw std::runtime_error("no MuPDF context");
    const bool ok = work(ctx);
    // The context is dropped before any throw, so a failure does not leak it.
    fz_drop_context(ctx);
    if (!ok)
        throw std::runtime_error("MuPDF failed: " + what);
}

} // namespace

void write_pdf(const std::filesystem::path& file, const std::vector<std::string>& pages) {
    with_context(file.string(), [&](fz_context* ctx) {
        return make(ctx, file.c_str(), pages.data(), pages.size());
    });
}

void render_png(const std::filesystem::path& pdf, const std::filesystem::path& png, int dpi) {
    with_context(png.string(),
                 [&](fz_context* ctx) { return render(ctx, pdf.c_str(), png.c_str(), dpi); });
}

void render_text_png(const std::filesystem::path& png, const std::filesystem::path& font_file,
                     int font_index, const std::vector<std::string>& lines, float points, int dpi) {
    const text_picture picture{
        png.c_str(), font_file.c_str(), font_index, lines.data(), lines.size(), points, dpi};
    with_context(png.string(), [&](fz_context* ctx) { return draw_text(ctx, picture); });
}

int count_pages(const std::filesystem::path& pdf) {
    int pages = -1;
    // The worker always reports success, so an unreadable PDF gives -1 here rather than an
    // exception.
    with_context(pdf.string(), [&](fz_context* ctx) {
        pages = count(ctx, pdf.c_str());
        return true;
    });
    return pages;
}

} // namespace engines_test

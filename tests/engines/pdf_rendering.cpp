/*
 * Renders a PDF's first page or lines of text into grey PNG images and counts a PDF's pages, each
 * inside one mupdf_session run. Every MuPDF object made is passed through the session's keep, and
 * nothing here drops an object itself. lay_out places the text and reports its width, from which
 * render_text_png sizes the image.
 */
#include "pdf_rendering.h"

#include <algorithm>
#include <stdexcept>

#include "mupdf_session.h"

namespace engines_test {
namespace {

fz_matrix zoom_for(int dpi) {
    // PDF units are 1/72 inch: 144 dpi gives a zoom of 2.
    const float zoom = static_cast<float>(dpi) / 72;
    return fz_scale(zoom, zoom);
}

// Runs inside mupdf_session::run: nothing here holds an object with a destructor. Returns how far
// the widest line reaches.
float lay_out(mupdf_session& s, fz_text* text, const std::filesystem::path& font_file,
              int font_index, const std::vector<std::string>& lines, float points) {
    fz_context* ctx = s.ctx();
    fz_font* font = s.keep(fz_new_font_from_file(ctx, nullptr, font_file.c_str(), font_index, 0));
    const float leading = points * 1.5f;
    float widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The flipped y axis suits the image's top-down coordinates; baselines fall at 36 +
        // leading × (i + 1), and end.e below is the pen's x after the line's last glyph.
        const fz_matrix start =
            fz_make_matrix(points, 0, 0, -points, 36, 36 + leading * static_cast<float>(i + 1));
        const fz_matrix end = fz_show_string(ctx, text, font, start, lines[i].c_str(), 0, 0,
                                             FZ_BIDI_LTR, FZ_LANG_UNSET);
        widest = std::max(widest, end.e);
    }
    return widest;
}

} // namespace

void render_png(const std::filesystem::path& pdf, const std::filesystem::path& png, int dpi) {
    mupdf_session s;
    s.run("rendering " + pdf.string(), [&](fz_context* ctx) {
        pdf_document* doc = s.keep(pdf_open_document(ctx, pdf.c_str()));
        fz_pixmap* pixmap = s.keep(fz_new_pixmap_from_page_number(
            ctx, &doc->super, 0, zoom_for(dpi), fz_device_gray(ctx), 0));
        fz_save_pixmap_as_png(ctx, pixmap, png.c_str());
    });
}

void render_text_png(const std::filesystem::path& png, const std::filesystem::path& font_file,
                     int font_index, const std::vector<std::string>& lines, float points, int dpi) {
    mupdf_session s;
    s.run("drawing " + png.string(), [&](fz_context* ctx) {
        fz_text* text = s.keep(fz_new_text(ctx));
        const float widest = lay_out(s, text, font_file, font_index, lines, points);
        // Must use the same 1.5 leading as lay_out, one leading under the last baseline: two lines
        // at 10 points end at 36 + 15 × 3 = 81 points.
        const float bottom = 36 + points * 1.5f * static_cast<float>(lines.size() + 1);
        const fz_irect area = fz_round_rect(
            fz_transform_rect(fz_make_rect(0, 0, widest + 36, bottom), zoom_for(dpi)));
        fz_pixmap* pixmap =
            s.keep(fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), area, nullptr, 0));
        fz_set_pixmap_resolution(ctx, pixmap, dpi, dpi);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        fz_device* device = s.keep(fz_new_draw_device(ctx, zoom_for(dpi), pixmap));
        const float black = 0;
        fz_fill_text(ctx, device, text, fz_identity, fz_device_gray(ctx), &black, 1,
                     fz_default_color_params);
        fz_close_device(ctx, device);
        fz_save_pixmap_as_png(ctx, pixmap, png.c_str());
    });
}

int count_pages(const std::filesystem::path& pdf) {
    int pages = -1;
    try {
        mupdf_session s;
        s.run("counting " + pdf.string(), [&](fz_context* ctx) {
            pages = pdf_count_pages(ctx, s.keep(pdf_open_document(ctx, pdf.c_str())));
        });
    } catch (const std::runtime_error&) {
        return -1;
    }
    return pages;
}

} // namespace engines_test

/*
 * Implements pdf_reader over MuPDF. open loads the document once into the reader's own context,
 * and read_page then handles one page in a fixed order: load the page and its bounds, extract
 * structured text through the glyph-name device, decide whether the page is a slide, run the page
 * through the rule-recording device (drawing a text-less background into a white pixmap when
 * asked), turn the text into lines and image blocks into PNGs, and finally shift every coordinate
 * so the page's top-left corner is the origin. Every MuPDF call runs inside mupdf_attempt, so a
 * MuPDF error becomes a false or empty result rather than an exception. read_page dereferences
 * state_, so open must have succeeded first.
 */
#include "pdf2office/pdf_reader.h"

#include <cmath>
#include <exception>

#include "common/mupdf_context.h"
#include "common/mupdf_handles.h"
#include "common/mupdf_open.h"
#include "common/mupdf_render.h"
#include "pdf2office/glyph_text_device.h"
#include "pdf2office/page_device.h"
#include "pdf2office/slide_photos.h"
#include "pdf2office/stext_lines.h"

namespace pdf2office {

using engine::buffer_ptr;
using engine::mupdf_attempt;
using engine::own;

struct pdf_reader::state {
    // The caller reports failures itself; MuPDF's own notes would only clutter its output.
    engine::mupdf_context context{engine::mupdf_messages::quiet};
    // Members are destroyed in reverse order of declaration, so this field must stay below
    // context; moved above it, the document would be dropped after its context.
    engine::document_ptr document; // dropped before the context
    int pages = 0;
};

namespace {

// Pictures are kept at no more pixels than their place needs (at `kImageDpi`, at most
// `kMaxPixels` each), and a page's background at most `kMaxPixels`: a page 200 inches square or a
// 20,000 by 20,000 image would otherwise take gigabytes.
constexpr float kImageDpi = 220;
constexpr double kMaxPixels = 16'000'000;

// fz_buffer_storage sets data and returns the length. The copy can throw std::bad_alloc, which is
// why every caller wraps it in try.
std::string copy_buffer(fz_context* ctx, fz_buffer* buffer) {
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, buffer, &data);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The page's text as MuPDF's structured text, with the annotations' and form fields' appearances
// (field values, button captions, check marks) and with glyph names read where MuPDF reads no
// letters (see glyph_text_device.h).
engine::stext_ptr load_text(fz_context* ctx, fz_page* page, bool images) {
    // Built outside the attempt because the glyph device keeps its address, so it must outlive
    // every use of that device.
    const type3_names names(ctx, page);
    fz_stext_page* text = nullptr;
    fz_device* stext = nullptr;
    fz_device* glyphs = nullptr;
    // The devices are dropped after the attempt so they are released whether it finished or failed
    // part way.
    const bool ok = mupdf_attempt(ctx, [&]() noexcept {
        fz_stext_options options{};
        // INHIBIT_SPACES stops MuPDF from inventing spaces at gaps, MEDIABOX_CLIP drops characters
        // outside the page box, and PRESERVE_IMAGES (only when images are wanted) keeps image
        // blocks for read_images to find.
        options.flags = FZ_STEXT_INHIBIT_SPACES | FZ_STEXT_MEDIABOX_CLIP |
                        (images ? FZ_STEXT_PRESERVE_IMAGES : 0);
        text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
        stext = fz_new_stext_device(ctx, text, &options);
        glyphs = new_glyph_text_device(ctx, &names, stext);
        // The whole page: MuPDF's own page-to-text call leaves out the form fields.
        fz_run_page(ctx, page, glyphs, fz_identity, nullptr);
        // The wrapping device is closed before the structured-text device it forwards to.
        fz_close_device(ctx, glyphs);
        fz_close_device(ctx, stext);
    });
    fz_drop_device(ctx, glyphs);
    fz_drop_device(ctx, stext);
    // The text page is taken into ownership even on failure, so a half-built page is freed by the
    // reset below and the caller sees an empty result.
    auto owned = own<engine::stext_ptr>(ctx, text);
    if (!ok)
        owned.reset();
    return owned;
}

// The image is first resampled to what its area needs at kImageDpi, within kMaxPixels. Callers
// treat an empty result as an image to skip.
buffer_ptr image_png(fz_context* ctx, fz_image* image, fz_rect area) {
    const engine::image_ptr fitted = engine::fit_image(ctx, image, area, kImageDpi, kMaxPixels);
    if (!fitted)
        return nullptr;
    fz_buffer* png = nullptr;
    mupdf_attempt(ctx, [&]() noexcept {
        png = fz_new_buffer_from_image_as_png(ctx, fitted.get(), fz_default_color_params);
    });
    return own<buffer_ptr>(ctx, png);
}

void read_images(fz_context* ctx, fz_stext_page* text, std::vector<picture>& images) {
    for (auto* block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_IMAGE)
            continue;
        const fz_rect r = block->bbox;
        // Blocks under 4 points on either side are skipped; for example, a 3 by 100 point strip is
        // never converted.
        if (r.x1 - r.x0 < 4 || r.y1 - r.y0 < 4)
            continue;
        const buffer_ptr png = image_png(ctx, block->u.i.image, r);
        if (!png)
            continue;
        picture p{{r.x0, r.y0, r.x1, r.y1}, {}};
        // A failed copy or push_back drops only this picture; the loop goes on with the next
        // block.
        try {
            p.png = copy_buffer(ctx, png.get());
            images.push_back(std::move(p));
        } catch (const std::exception&) {
        }
    }
}

// Runs the page through the rule recorder; with a pixmap, also renders everything but text.
bool run_devices(fz_context* ctx, fz_page* page, page_device_sink* sink, fz_pixmap* pixmap,
                 fz_matrix scale) {
    fz_device* draw = nullptr;
    fz_device* dev = nullptr;
    // The page device gets the draw device, which may be null, and is closed before it.
    const bool ok = mupdf_attempt(ctx, [&]() noexcept {
        if (pixmap)
            draw = fz_new_draw_device(ctx, scale, pixmap);
        dev = new_page_device(ctx, sink, draw);
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
        if (draw)
            fz_close_device(ctx, draw);
    });
    fz_drop_device(ctx, dev);
    fz_drop_device(ctx, draw);
    return ok;
}

engine::pixmap_ptr new_white_pixmap(fz_context* ctx, fz_rect bounds, fz_matrix scale) {
    fz_pixmap* pixmap = nullptr;
    // Cleared to 255 in RGB with no alpha, so whatever nothing draws on stays white.
    const bool ok = mupdf_attempt(ctx, [&]() noexcept {
        const fz_irect area = fz_round_rect(fz_transform_rect(bounds, scale));
        pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), area, nullptr, 0);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
    });
    auto owned = own<engine::pixmap_ptr>(ctx, pixmap);
    if (!ok)
        owned.reset();
    return owned;
}

buffer_ptr pixmap_png(fz_context* ctx, fz_pixmap* pixmap) {
    fz_buffer* png = nullptr;
    mupdf_attempt(ctx, [&]() noexcept {
        png = fz_new_buffer_from_pixmap_as_png(ctx, pixmap, fz_default_color_params);
    });
    return own<buffer_ptr>(ctx, png);
}

bool read_vectors(fz_context* ctx, fz_page* page, fz_rect bounds, const page_request& request,
                  raw_page& out) {
    engine::pixmap_ptr pixmap;
    // Pixels per point. For example, at 110 dpi zoom is about 1.53, so a 612 by 792 point page
    // needs about 1.1 million pixels, well under the cap. A 200-inch square page is 14,400 points
    // on a side, or 207 million square points. That is far over the cap, so zoom becomes sqrt(16M
    // / 207.36M) ≈ 0.278, and the page renders at about 4,000 by 4,000 pixels.
    float zoom = static_cast<float>(request.background_dpi / 72);
    const double area = static_cast<double>(bounds.x1 - bounds.x0) * (bounds.y1 - bounds.y0);
    if (area * zoom * zoom > kMaxPixels)
        zoom = static_cast<float>(std::sqrt(kMaxPixels / area));
    const fz_matrix scale = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(zoom, zoom));
    if (request.background) {
        pixmap = new_white_pixmap(ctx, bounds, fz_scale(zoom, zoom));
        if (!pixmap)
            return false;
    }
    page_device_sink sink;
    sink.skip_images = !request.background_images;
    // When a slide's own photos are read as images, they are kept out of the rendering so that
    // they do not appear twice.
    sink.skip_photos = request.slide_photos && request.images;
    sink.page_width = bounds.x1 - bounds.x0;
    sink.page_height = bounds.y1 - bounds.y0;
    bool ok = run_devices(ctx, page, &sink, pixmap.get(), scale);
    // The rules and panels are kept even when the run failed, since the caller may still use what
    // was recorded.
    out.rules = std::move(sink.rules);
    out.panels = std::move(sink.panels);
    // A background is stored only if the sink counted something drawn; a page of nothing but text
    // leaves background_png empty.
    if (ok && pixmap && sink.drawn > 0) {
        const buffer_ptr png = pixmap_png(ctx, pixmap.get());
        ok = png != nullptr;
        if (ok) {
            try {
                out.background_png = copy_buffer(ctx, png.get());
            } catch (const std::exception&) {
                ok = false;
            }
        }
    }
    return ok;
}

engine::page_ptr load_page(fz_context* ctx, fz_document* doc, int index, fz_rect* bounds) {
    fz_page* page = nullptr;
    const bool ok = mupdf_attempt(ctx, [&]() noexcept {
        // Fills bounds for the caller; if loading fails, the page stays null and an empty pointer
        // is returned.
        page = fz_load_page(ctx, doc, index);
        *bounds = fz_bound_page(ctx, page);
    });
    auto owned = own<engine::page_ptr>(ctx, page);
    if (!ok)
        owned.reset();
    return owned;
}

// Text coordinates come in the page's bounds; shift them so the top-left corner is the origin.
void shift_to_origin(raw_page& out, double dx, double dy) {
    // Only the y coordinates matter to the baseline. For example, with bounds starting at (0, 50),
    // a line at y0 = 60 moves to y0 = 10.
    auto shift = [&](box& b) {
        b.x0 -= dx;
        b.x1 -= dx;
        b.y0 -= dy;
        b.y1 -= dy;
    };
    for (auto& line : out.lines) {
        shift(line.area);
        line.baseline -= dy;
    }
    for (auto& rule : out.rules)
        shift(rule.area);
    for (auto& panel : out.panels)
        shift(panel);
    for (auto& image : out.images)
        shift(image.area);
}

} // namespace

namespace {

// A slide has few words: a landscape page with more is a document page turned for its width.
constexpr size_t kSlideCharacters = 1500;

// Counts every character of every text block; image blocks add nothing. The count is compared with
// kSlideCharacters.
size_t characters(fz_stext_page* text) {
    size_t count = 0;
    for (auto* block = text->first_block; block; block = block->next)
        if (block->type == FZ_STEXT_BLOCK_TEXT)
            for (auto* line = block->u.t.first_line; line; line = line->next)
                for (auto* ch = line->first_char; ch; ch = ch->next)
                    ++count;
    return count;
}

} // namespace

bool landscape(double width, double height) {
    // The width must exceed the height by more than 10%. A 792 by 612 page is landscape (792 >
    // 673.2); a 640 by 600 page is not (640 < 660).
    return width > height * 1.1;
}

pdf_reader::pdf_reader() = default;
pdf_reader::~pdf_reader() = default;

open_result pdf_reader::open(const std::filesystem::path& pdf) {
    // Each open replaces the whole state, dropping any document opened before.
    state_ = std::make_unique<state>();
    fz_context* ctx = state_->context.get();
    if (ctx == nullptr)
        return open_result::failed;
    // Any kind MuPDF reads: the caller has already chosen the file.
    auto opened = engine::open_document(ctx, pdf, engine::document_kind::any);
    switch (opened.status) {
    case engine::open_status::opened:
        // A document that opens but reports no pages is treated as damaged.
        if (opened.pages <= 0)
            return open_result::damaged;
        state_->document = std::move(opened.document);
        state_->pages = opened.pages;
        return open_result::ok;
    case engine::open_status::password_needed:
    case engine::open_status::wrong_password:
        return open_result::password;
    case engine::open_status::unreadable:
    // Running out of memory while opening falls through to damaged as well.
    case engine::open_status::out_of_memory:
        break;
    }
    return open_result::damaged;
}

int pdf_reader::page_count() const {
    // 0 before any open.
    return state_ ? state_->pages : 0;
}

bool pdf_reader::read_page(int index, const page_request& request, raw_page& out) {
    fz_context* ctx = state_->context.get();
    fz_rect bounds{};
    const auto page = load_page(ctx, state_->document.get(), index, &bounds);
    if (!page)
        return false;
    // The output is cleared only once the page has loaded, so a page that fails to load leaves out
    // as it was.
    out = {};
    out.number = index + 1;
    out.width = bounds.x1 - bounds.x0;
    out.height = bounds.y1 - bounds.y0;
    bool ok = false;
    const auto text = load_text(ctx, page.get(), request.images);
    if (!text)
        return false;
    page_request asked = request;
    // For example, a 792 by 612 page with 900 characters is a slide; the same page with 2,000
    // characters is read as a turned document page.
    const bool slide = request.slides_as_background && landscape(out.width, out.height) &&
                       characters(text.get()) <= kSlideCharacters;
    if (slide) {
        asked.background = true;
        asked.background_images = true;
        // On a slide, images are read only when the caller also wants slide photos; otherwise
        // every picture stays in the background.
        asked.images = request.images && request.slide_photos;
    }
    // Overrides the caller's value: true only for a slide whose images are being read.
    asked.slide_photos = slide && asked.images;
    if (read_vectors(ctx, page.get(), bounds, asked, out)) {
        try {
            out.lines = lines_of(ctx, text.get(), out.rules);
            if (asked.images)
                read_images(ctx, text.get(), out.images);
            // The slide's decorations are in its background.
            std::erase_if(out.images, [&](const picture& p) {
                return asked.slide_photos &&
                       !slide_photo(p.area.width(), p.area.height(), out.width, out.height);
            });
            ok = true;
        } catch (const std::exception&) {
        }
    }
    // Runs on failure too, so whatever was read comes back in page-origin coordinates.
    shift_to_origin(out, bounds.x0, bounds.y0);
    return ok;
}

} // namespace pdf2office

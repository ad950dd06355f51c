#include "pdf2office/pdf_reader.h"

#include <exception>

extern "C" {
#include <mupdf/pdf.h>
}

#include "pdf2office/page_device.h"
#include "pdf2office/stext_lines.h"

namespace pdf2office {

struct pdf_reader::engine {
    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
    int pages = 0;

    ~engine() {
        if (ctx) {
            fz_drop_document(ctx, doc);
            fz_drop_context(ctx);
        }
    }
};

namespace {

std::string copy_buffer(fz_context* ctx, fz_buffer* buffer) {
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, buffer, &data);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// MuPDF unwinds with longjmp: the functions that hold fz_try keep no C++ objects with destructors
// alive across MuPDF calls; results are copied out afterwards.
fz_stext_page* load_text(fz_context* ctx, fz_page* page, bool images) {
    fz_stext_page* text = nullptr;
    fz_var(text);
    fz_try(ctx) {
        fz_stext_options options{};
        options.flags = FZ_STEXT_INHIBIT_SPACES | FZ_STEXT_MEDIABOX_CLIP |
                        (images ? FZ_STEXT_PRESERVE_IMAGES : 0);
        text = fz_new_stext_page_from_page(ctx, page, &options);
    }
    fz_catch(ctx) {
        text = nullptr;
    }
    return text;
}

fz_buffer* image_png(fz_context* ctx, fz_image* image) {
    fz_buffer* png = nullptr;
    fz_var(png);
    fz_try(ctx) {
        png = fz_new_buffer_from_image_as_png(ctx, image, fz_default_color_params);
    }
    fz_catch(ctx) {
        png = nullptr;
    }
    return png;
}

void read_images(fz_context* ctx, fz_stext_page* text, std::vector<picture>& images) {
    for (auto* block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_IMAGE)
            continue;
        const fz_rect r = block->bbox;
        if (r.x1 - r.x0 < 4 || r.y1 - r.y0 < 4)
            continue;
        fz_buffer* png = image_png(ctx, block->u.i.image);
        if (png == nullptr)
            continue;
        picture p{{r.x0, r.y0, r.x1, r.y1}, {}};
        try {
            p.png = copy_buffer(ctx, png);
            images.push_back(std::move(p));
        } catch (const std::exception&) {
        }
        fz_drop_buffer(ctx, png);
    }
}

// Runs the page through the rule recorder; with a pixmap, also renders everything but text.
bool run_devices(fz_context* ctx, fz_page* page, page_device_sink* sink, fz_pixmap* pixmap,
                 fz_matrix scale) {
    fz_device* draw = nullptr;
    fz_device* dev = nullptr;
    bool ok = true;
    fz_var(draw);
    fz_var(dev);
    fz_var(ok);
    fz_try(ctx) {
        if (pixmap)
            draw = fz_new_draw_device(ctx, scale, pixmap);
        dev = new_page_device(ctx, sink, draw);
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
        if (draw)
            fz_close_device(ctx, draw);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_device(ctx, draw);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

fz_pixmap* new_white_pixmap(fz_context* ctx, fz_rect bounds, fz_matrix scale) {
    fz_pixmap* pixmap = nullptr;
    fz_var(pixmap);
    fz_try(ctx) {
        const fz_irect area = fz_round_rect(fz_transform_rect(bounds, scale));
        pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), area, nullptr, 0);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
    }
    fz_catch(ctx) {
        pixmap = nullptr;
    }
    return pixmap;
}

fz_buffer* pixmap_png(fz_context* ctx, fz_pixmap* pixmap) {
    fz_buffer* png = nullptr;
    fz_var(png);
    fz_try(ctx) {
        png = fz_new_buffer_from_pixmap_as_png(ctx, pixmap, fz_default_color_params);
    }
    fz_catch(ctx) {
        png = nullptr;
    }
    return png;
}

bool read_vectors(fz_context* ctx, fz_page* page, fz_rect bounds, const page_request& request,
                  raw_page& out) {
    fz_pixmap* pixmap = nullptr;
    const float zoom = static_cast<float>(request.background_dpi / 72);
    const fz_matrix scale = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(zoom, zoom));
    if (request.background) {
        pixmap = new_white_pixmap(ctx, bounds, fz_scale(zoom, zoom));
        if (pixmap == nullptr)
            return false;
    }
    page_device_sink sink;
    sink.skip_images = !request.background_images;
    bool ok = run_devices(ctx, page, &sink, pixmap, scale);
    out.rules = std::move(sink.rules);
    if (ok && pixmap && sink.drawn > 0) {
        fz_buffer* png = pixmap_png(ctx, pixmap);
        ok = png != nullptr;
        if (ok) {
            try {
                out.background_png = copy_buffer(ctx, png);
            } catch (const std::exception&) {
                ok = false;
            }
            fz_drop_buffer(ctx, png);
        }
    }
    fz_drop_pixmap(ctx, pixmap);
    return ok;
}

fz_page* load_page(fz_context* ctx, fz_document* doc, int index, fz_rect* bounds) {
    fz_page* page = nullptr;
    fz_var(page);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        *bounds = fz_bound_page(ctx, page);
    }
    fz_catch(ctx) {
        fz_drop_page(ctx, page);
        page = nullptr;
    }
    return page;
}

// Text coordinates come in the page's bounds; shift them so the top-left corner is the origin.
void shift_to_origin(raw_page& out, double dx, double dy) {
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
    for (auto& image : out.images)
        shift(image.area);
}

void quiet(void*, const char*) {}

} // namespace

pdf_reader::pdf_reader() = default;
pdf_reader::~pdf_reader() = default;

open_result pdf_reader::open(const std::filesystem::path& pdf) {
    engine_ = std::make_unique<engine>();
    engine_->ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (engine_->ctx == nullptr)
        return open_result::failed;
    fz_context* ctx = engine_->ctx;
    // The caller reports failures itself; MuPDF's own notes would only clutter its output.
    fz_set_error_callback(ctx, quiet, nullptr);
    fz_set_warning_callback(ctx, quiet, nullptr);
    const std::string name = pdf.string();
    fz_document* doc = nullptr;
    int result = 0; // 0 ok, 1 password, 2 damaged
    fz_var(doc);
    fz_var(result);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, name.c_str());
        if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, ""))
            result = 1;
        else
            engine_->pages = fz_count_pages(ctx, doc);
    }
    fz_catch(ctx) {
        result = 2;
    }
    engine_->doc = doc;
    if (result == 1)
        return open_result::password;
    if (result == 2 || engine_->pages <= 0)
        return open_result::damaged;
    return open_result::ok;
}

int pdf_reader::page_count() const {
    return engine_ ? engine_->pages : 0;
}

bool pdf_reader::read_page(int index, const page_request& request, raw_page& out) {
    fz_context* ctx = engine_->ctx;
    fz_rect bounds{};
    fz_page* page = load_page(ctx, engine_->doc, index, &bounds);
    if (page == nullptr)
        return false;
    out = {};
    out.number = index + 1;
    out.width = bounds.x1 - bounds.x0;
    out.height = bounds.y1 - bounds.y0;
    bool ok = false;
    const bool drawn = read_vectors(ctx, page, bounds, request, out);
    if (fz_stext_page* text = drawn ? load_text(ctx, page, request.images) : nullptr) {
        try {
            out.lines = lines_of(ctx, text, out.rules);
            if (request.images)
                read_images(ctx, text, out.images);
            ok = true;
        } catch (const std::exception&) {
        }
        fz_drop_stext_page(ctx, text);
    }
    fz_drop_page(ctx, page);
    shift_to_origin(out, bounds.x0, bounds.y0);
    return ok;
}

} // namespace pdf2office

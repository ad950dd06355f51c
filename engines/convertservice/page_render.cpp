#include "convertservice/page_render.h"

#include <algorithm>
#include <vector>

#include "convertservice/image_writers.h"
#include "convertservice/mupdf_document.h"
#include "convertservice/output_set.h"
#include "service_link/service_messages.h"

namespace convertservice {
namespace {

// A page rendered at 300 dpi is at most this many pixels on its longest side: a poster-sized page
// would otherwise need gigabytes.
constexpr float kLongestSide = 20000;

fz_irect page_box(fz_context* ctx, fz_document* doc, int index, float zoom, bool* ok) {
    fz_irect box{0, 0, 0, 0};
    fz_page* page = nullptr;
    fz_var(page);
    *ok = true;
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), fz_scale(zoom, zoom)));
    }
    fz_always(ctx) {
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        *ok = false;
    }
    return box;
}

fz_pixmap* render(fz_context* ctx, fz_document* doc, int index, float zoom) {
    fz_page* page = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_var(page);
    fz_var(pixmap);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        pixmap = fz_new_pixmap_from_page(ctx, page, fz_scale(zoom, zoom), fz_device_rgb(ctx), 0);
    }
    fz_always(ctx) {
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        pixmap = nullptr;
    }
    return pixmap;
}

struct pixmap_holder {
    fz_context* ctx;
    fz_pixmap* pix;
    ~pixmap_holder() { fz_drop_pixmap(ctx, pix); }
};

float page_zoom(mupdf_document& d, int index, int dpi) {
    bool ok = true;
    const fz_irect box = page_box(d.ctx(), d.doc(), index, 1.0f, &ok);
    const float longest = static_cast<float>(std::max(box.x1 - box.x0, box.y1 - box.y0));
    float zoom = static_cast<float>(dpi) / 72;
    if (longest * zoom > kLongestSide)
        zoom = kLongestSide / longest;
    return zoom;
}

// Writes the pixmap's rows centred in rows of `width` pixels, white around.
bool write_rows(image_writer& out, fz_context* ctx, fz_pixmap* pix, int width,
                long long max_rows = 0x7FFFFFFF) {
    const int w = fz_pixmap_width(ctx, pix);
    const int h = static_cast<int>(std::min<long long>(fz_pixmap_height(ctx, pix), max_rows));
    const auto stride = static_cast<std::size_t>(fz_pixmap_stride(ctx, pix));
    const unsigned char* samples = fz_pixmap_samples(ctx, pix);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3, 255);
    const int left = (width - w) / 2;
    for (int y = 0; y < h; ++y) {
        std::copy_n(samples + y * stride, static_cast<std::size_t>(w) * 3, row.begin() + left * 3);
        if (!out.write_row(row.data()))
            return false;
    }
    return true;
}

std::vector<int> selected_pages(int count, const std::vector<int>& excluded) {
    std::vector<int> pages;
    for (int i = 0; i < count; ++i)
        if (!is_excluded(excluded, i + 1))
            pages.push_back(i);
    return pages;
}

job_result render_each(mupdf_document& d, const render_request& r, const std::vector<int>& pages) {
    output_set outputs;
    std::string names;
    const auto folder = r.page_number_names ? r.output : r.output.parent_path();
    const std::string ext = format_extension(r.format);
    for (const int index : pages) {
        const std::string name = r.page_number_names
                                     ? std::to_string(index + 1)
                                     : r.output.stem().string() + "_" + std::to_string(index + 1);
        const auto file = outputs.add(folder / (name + "." + ext));
        pixmap_holder pix{d.ctx(), render(d.ctx(), d.doc(), index, page_zoom(d, index, r.dpi))};
        if (pix.pix == nullptr)
            return job_result::failure(engine_failure,
                                       "page " + std::to_string(index + 1) +
                                           " cannot be rendered: " + d.last_error());
        auto out = make_image_writer(r.format, file);
        const int w = fz_pixmap_width(d.ctx(), pix.pix);
        if (!out->begin(w, fz_pixmap_height(d.ctx(), pix.pix), r.dpi))
            return job_result::failure(output_not_writable, "the image file cannot be written");
        if (!write_rows(*out, d.ctx(), pix.pix, w) || !out->finish())
            return job_result::failure(output_not_writable, "the image file cannot be written");
        names += (names.empty() ? "" : ",") + name;
    }
    if (!outputs.commit())
        return job_result::failure(output_not_writable, "the image files cannot be put in place");
    return job_result::success(names);
}

struct stitch_plan {
    std::vector<float> zooms;
    int width = 0;
    long long height = 0;
};

// JPEG cannot be taller than 65,535 pixels: a longer strip is scaled down to fit.
bool plan_stitch(mupdf_document& d, const render_request& r, const std::vector<int>& pages,
                 stitch_plan& plan) {
    float scale = 1.0f;
    for (int attempt = 0; attempt < 50; ++attempt) {
        plan = {};
        for (const int index : pages) {
            const float zoom = page_zoom(d, index, r.dpi) * scale;
            bool ok = true;
            const fz_irect box = page_box(d.ctx(), d.doc(), index, zoom, &ok);
            if (!ok)
                return false;
            plan.zooms.push_back(zoom);
            plan.width = std::max(plan.width, box.x1 - box.x0);
            plan.height += box.y1 - box.y0;
        }
        const long long longest = std::max<long long>(plan.width, plan.height);
        if (r.format != 13 || longest <= kJpegMaxSide)
            return true;
        scale *= 0.98f * static_cast<float>(kJpegMaxSide) / static_cast<float>(longest);
    }
    return false;
}

job_result render_stitched(mupdf_document& d, const render_request& r,
                           const std::vector<int>& pages) {
    stitch_plan plan;
    if (!plan_stitch(d, r, pages, plan) || plan.height > 0x7FFFFFFF)
        return job_result::failure(unsupported, "the pages are too large for one image");
    output_set outputs;
    auto out = make_image_writer(r.format, outputs.add(r.output));
    if (!out->begin(plan.width, static_cast<int>(plan.height), r.dpi))
        return job_result::failure(output_not_writable, "the image file cannot be written");
    long long written = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pixmap_holder pix{d.ctx(), render(d.ctx(), d.doc(), pages[i], plan.zooms[i])};
        if (pix.pix == nullptr)
            return job_result::failure(engine_failure, "a page cannot be rendered");
        const long long rows =
            std::min<long long>(fz_pixmap_height(d.ctx(), pix.pix), plan.height - written);
        if (!write_rows(*out, d.ctx(), pix.pix, plan.width, rows))
            return job_result::failure(output_not_writable, "the image file cannot be written");
        written += rows;
    }
    // Rounding may differ by a row from the plan: fill with white so the header holds.
    std::vector<unsigned char> white(static_cast<std::size_t>(plan.width) * 3, 255);
    for (; written < plan.height; ++written)
        out->write_row(white.data());
    if (!out->finish() || !outputs.commit())
        return job_result::failure(output_not_writable, "the image file cannot be written");
    return job_result::success();
}

} // namespace

job_result render_pages(const render_request& r) {
    job_result why;
    auto d = mupdf_document::open(r.input, "", why);
    if (!d)
        return why;
    const auto pages = selected_pages(d->page_count(), r.excluded);
    if (pages.empty())
        return job_result::failure(nothing_selected, "every page is excluded");
    const auto folder = r.page_number_names ? r.output : r.output.parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return job_result::failure(output_not_writable, "the output folder does not exist");
    return r.stitch ? render_stitched(*d, r, pages) : render_each(*d, r, pages);
}

} // namespace convertservice

#include "common/mupdf_render.h"

#include <algorithm>
#include <cmath>

#include "common/mupdf_context.h"

namespace engine {
namespace {

page_ptr load_page(fz_context* ctx, fz_document* document, int index) {
    fz_page* page = nullptr;
    mupdf_attempt(ctx, [&]() noexcept { page = fz_load_page(ctx, document, index); });
    return own<page_ptr>(ctx, page);
}

} // namespace

std::optional<fz_rect> page_bounds(fz_context* ctx, fz_document* document, int index) {
    const page_ptr page = load_page(ctx, document, index);
    fz_rect bounds{};
    if (!page || !mupdf_attempt(ctx, [&]() noexcept { bounds = fz_bound_page(ctx, page.get()); }))
        return std::nullopt;
    return bounds;
}

float dpi_zoom(float longest, int dpi, float max_pixels) {
    float zoom = static_cast<float>(dpi) / 72;
    if (longest * zoom > max_pixels)
        zoom = max_pixels / longest;
    return zoom;
}

pixmap_ptr render_page(fz_context* ctx, fz_document* document, int index, float zoom,
                       fz_colorspace* colorspace) {
    const page_ptr page = load_page(ctx, document, index);
    fz_pixmap* pixmap = nullptr;
    if (page)
        mupdf_attempt(ctx, [&]() noexcept {
            pixmap = fz_new_pixmap_from_page(ctx, page.get(), fz_scale(zoom, zoom), colorspace, 0);
        });
    return own<pixmap_ptr>(ctx, pixmap);
}

image_ptr fit_image(fz_context* ctx, fz_image* image, fz_rect area, float dpi, double max_pixels) {
    double w = std::min<double>(image->w, std::max(1.0, (area.x1 - area.x0) * dpi / 72.0));
    double h = std::min<double>(image->h, std::max(1.0, (area.y1 - area.y0) * dpi / 72.0));
    if (w * h > max_pixels) {
        const double f = std::sqrt(max_pixels / (w * h));
        w = std::max(1.0, w * f);
        h = std::max(1.0, h * f);
    }
    // Up to four times the pixels needed the image stays as it is: subsampling halves its sides.
    if (static_cast<double>(image->w) * image->h <= 4 * w * h)
        return own<image_ptr>(ctx, fz_keep_image(ctx, image));
    fz_pixmap* decoded = nullptr;
    mupdf_attempt(ctx, [&]() noexcept {
        fz_matrix ctm = fz_scale(static_cast<float>(w), static_cast<float>(h));
        decoded = fz_get_pixmap_from_image(ctx, image, nullptr, &ctm, nullptr, nullptr);
    });
    pixmap_ptr pixmap = own<pixmap_ptr>(ctx, decoded);
    if (!pixmap)
        return nullptr;
    fz_image* fitted = nullptr;
    mupdf_attempt(
        ctx, [&]() noexcept { fitted = fz_new_image_from_pixmap(ctx, pixmap.get(), nullptr); });
    return own<image_ptr>(ctx, fitted);
}

} // namespace engine

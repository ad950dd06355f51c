#include "common/mupdf_render.h"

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

} // namespace engine

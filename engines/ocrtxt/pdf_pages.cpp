#include "ocrtxt/pdf_pages.h"

#include <algorithm>
#include <cstring>

#include "common/mupdf_open.h"
#include "common/mupdf_render.h"

namespace ocrtxt {
namespace {

constexpr float kLongestSide = 10000;

} // namespace

std::unique_ptr<pdf_pages> pdf_pages::open(const std::filesystem::path& pdf) {
    std::unique_ptr<pdf_pages> pages(new pdf_pages());
    fz_context* ctx = pages->context_.get();
    if (ctx == nullptr)
        return nullptr;
    auto opened = engine::open_document(ctx, pdf, engine::document_kind::pdf);
    if (opened.status != engine::open_status::opened)
        return nullptr;
    pages->document_ = std::move(opened.document);
    pages->count_ = opened.pages;
    return pages;
}

std::optional<recognition::GrayImage> pdf_pages::render(int index, int dpi) {
    fz_context* ctx = context_.get();
    const auto bounds = engine::page_bounds(ctx, document_.get(), index);
    if (!bounds)
        return std::nullopt;
    const float longest = std::max(bounds->x1 - bounds->x0, bounds->y1 - bounds->y0);
    const float zoom = engine::dpi_zoom(longest, dpi, kLongestSide);
    const auto pixmap = engine::render_page(ctx, document_.get(), index, zoom, fz_device_gray(ctx));
    if (!pixmap)
        return std::nullopt;
    recognition::GrayImage image;
    image.width = fz_pixmap_width(ctx, pixmap.get());
    image.height = fz_pixmap_height(ctx, pixmap.get());
    image.stride = static_cast<int>(fz_pixmap_stride(ctx, pixmap.get()));
    image.dpi = dpi;
    const auto size = static_cast<size_t>(image.stride) * static_cast<size_t>(image.height);
    image.pixels = std::make_unique<unsigned char[]>(size);
    std::memcpy(image.pixels.get(), fz_pixmap_samples(ctx, pixmap.get()), size);
    return image;
}

} // namespace ocrtxt

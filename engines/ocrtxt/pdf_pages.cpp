#include "ocrtxt/pdf_pages.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace ocrtxt {
namespace {

constexpr float kLongestSide = 10000;

// MuPDF unwinds with longjmp: nothing in these functions may have a destructor.
fz_document* open_document(fz_context* ctx, const char* path, int* count) {
    fz_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) {
        doc = &pdf_open_document(ctx, path)->super;
        if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, ""))
            fz_throw(ctx, FZ_ERROR_GENERIC, "password required");
        *count = fz_count_pages(ctx, doc);
    }
    fz_catch(ctx) {
        fz_drop_document(ctx, doc);
        doc = nullptr;
    }
    return doc;
}

fz_pixmap* render_page(fz_context* ctx, fz_document* doc, int index, int dpi) {
    fz_page* page = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_var(page);
    fz_var(pixmap);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const float longest = std::max(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
        float zoom = static_cast<float>(dpi) / 72;
        if (longest * zoom > kLongestSide)
            zoom = kLongestSide / longest;
        pixmap = fz_new_pixmap_from_page(ctx, page, fz_scale(zoom, zoom), fz_device_gray(ctx), 0);
    }
    fz_always(ctx) {
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        pixmap = nullptr;
    }
    return pixmap;
}

} // namespace

std::unique_ptr<pdf_pages> pdf_pages::open(const std::filesystem::path& pdf) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr)
        return nullptr;
    int count = 0;
    fz_document* doc = open_document(ctx, pdf.c_str(), &count);
    if (doc == nullptr) {
        fz_drop_context(ctx);
        return nullptr;
    }
    return std::unique_ptr<pdf_pages>(new pdf_pages(ctx, doc, count));
}

pdf_pages::~pdf_pages() {
    fz_drop_document(ctx_, doc_);
    fz_drop_context(ctx_);
}

std::optional<gray_image> pdf_pages::render(int index, int dpi) {
    fz_pixmap* pixmap = render_page(ctx_, doc_, index, dpi);
    if (pixmap == nullptr)
        return std::nullopt;
    gray_image image;
    image.width = fz_pixmap_width(ctx_, pixmap);
    image.height = fz_pixmap_height(ctx_, pixmap);
    image.stride = static_cast<int>(fz_pixmap_stride(ctx_, pixmap));
    image.dpi = dpi;
    const auto size = static_cast<size_t>(image.stride) * static_cast<size_t>(image.height);
    image.pixels = std::make_unique<unsigned char[]>(size);
    std::memcpy(image.pixels.get(), fz_pixmap_samples(ctx_, pixmap), size);
    fz_drop_pixmap(ctx_, pixmap);
    return image;
}

} // namespace ocrtxt

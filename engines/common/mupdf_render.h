#pragma once
// Pages of an open document to pixmaps.
//
// Neither function raises a MuPDF error; the error caught last stays readable in `ctx`.

#include <optional>

#include "common/mupdf_handles.h"

namespace engine {

// The bounds of page `index` (0-based) in points; empty when the page cannot be loaded.
std::optional<fz_rect> page_bounds(fz_context* ctx, fz_document* document, int index);

// The zoom that renders at `dpi`, made smaller where a side `longest` points long would pass
// `max_pixels`.
float dpi_zoom(float longest, int dpi, float max_pixels);

// Page `index` (0-based) drawn at `zoom` into a new pixmap of `colorspace` without alpha, on white;
// null when MuPDF fails.
pixmap_ptr render_page(fz_context* ctx, fz_document* document, int index, float zoom,
                       fz_colorspace* colorspace);

// `image` at no more pixels than its place on the page needs: `area` (points) at `dpi`, and at
// most `max_pixels` in all. A new reference: `image` itself when it is small enough, else a
// copy reduced by halving its sides (to at most twice the size needed), which MuPDF decodes with
// subsampling, so a huge image is never held whole. Null
// when MuPDF fails (out of memory included).
image_ptr fit_image(fz_context* ctx, fz_image* image, fz_rect area, float dpi, double max_pixels);

} // namespace engine

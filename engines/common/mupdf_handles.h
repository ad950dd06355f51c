#pragma once
// Owning pointers to MuPDF objects: each drops its object in the context it was made in, which
// must outlive it. Dropping never raises a MuPDF error.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <memory>

namespace engine {

template <class T, void (*Drop)(fz_context*, T*)>
struct mupdf_dropper {
    fz_context* ctx = nullptr;
    void operator()(T* object) const { Drop(ctx, object); }
};

template <class T, void (*Drop)(fz_context*, T*)>
using mupdf_ptr = std::unique_ptr<T, mupdf_dropper<T, Drop>>;

using document_ptr = mupdf_ptr<fz_document, fz_drop_document>;
using pdf_document_ptr = mupdf_ptr<pdf_document, pdf_drop_document>;
using page_ptr = mupdf_ptr<fz_page, fz_drop_page>;
using pixmap_ptr = mupdf_ptr<fz_pixmap, fz_drop_pixmap>;
using image_ptr = mupdf_ptr<fz_image, fz_drop_image>;
using stext_ptr = mupdf_ptr<fz_stext_page, fz_drop_stext_page>;
using buffer_ptr = mupdf_ptr<fz_buffer, fz_drop_buffer>;

// Takes ownership of `object` (may be null).
template <class Ptr>
Ptr own(fz_context* ctx, typename Ptr::pointer object) {
    return Ptr(object, typename Ptr::deleter_type{ctx});
}

} // namespace engine

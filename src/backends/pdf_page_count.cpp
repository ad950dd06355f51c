#include "backends/pdf_page_count.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace backends {
namespace {

// MuPDF reports repairs and failures on stderr by default; the caller only needs the code.
void quiet(void*, const char*) {}

// MuPDF unwinds with longjmp: nothing in this function may have a destructor.
int count_with(fz_context* ctx, const char* path) {
    pdf_document* doc = nullptr;
    int result = kPageCountFailed;
    fz_var(doc);
    fz_var(result);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path);
        const int pages = pdf_count_pages(ctx, doc);
        result = pages > 0 ? pages : kPageCountUnreadable;
    }
    fz_always(ctx) {
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        result = fz_caught(ctx) == FZ_ERROR_MEMORY ? kPageCountFailed : kPageCountUnreadable;
    }
    return result;
}

} // namespace

int pdf_page_count(const std::filesystem::path& pdf) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr)
        return kPageCountFailed;
    fz_set_warning_callback(ctx, quiet, nullptr);
    fz_set_error_callback(ctx, quiet, nullptr);
    const int result = count_with(ctx, pdf.c_str());
    fz_drop_context(ctx);
    return result;
}

} // namespace backends

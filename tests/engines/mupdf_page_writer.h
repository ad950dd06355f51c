#pragma once
// One step of writing a test PDF with MuPDF, shared by the engine tests' fixtures.

#include <mupdf/pdf.h>
#include <string_view>

namespace engines_test {

// Appends an A4 page with the resources and content stream given; the caller keeps its reference
// to `resources`. Throws a MuPDF error (fz_throw) on failure, so call it inside fz_try.
void append_a4_page(fz_context* ctx, pdf_document* doc, pdf_obj* resources,
                    std::string_view content);

} // namespace engines_test

#pragma once
// Pages of a PDF rendered to grey images with MuPDF. One object per thread: each has its own
// MuPDF context and its own open document.

#include <filesystem>
#include <memory>
#include <optional>

#include "common/mupdf_context.h"
#include "common/mupdf_handles.h"
#include "recognition/recognition.h"

namespace ocrtxt {

class pdf_pages {
public:
    // Null when the file is not a readable PDF (damaged, not a PDF, protected by a password).
    static std::unique_ptr<pdf_pages> open(const std::filesystem::path& pdf);
    pdf_pages(const pdf_pages&) = delete;
    pdf_pages& operator=(const pdf_pages&) = delete;

    int count() const { return count_; }

    // Page `index` (0-based) at `dpi`, scaled down when its longer side would pass 10000 pixels;
    // empty when MuPDF fails.
    std::optional<recognition::GrayImage> render(int index, int dpi);

private:
    pdf_pages() = default;

    engine::mupdf_context context_;
    engine::document_ptr document_; // dropped before the context
    int count_ = 0;
};

} // namespace ocrtxt

#pragma once
// Pages of a PDF rendered to grey images with MuPDF. One object per thread: each has its own
// MuPDF context and its own open document.

#include <filesystem>
#include <memory>
#include <optional>

#include "ocrtxt/recognizer.h"

struct fz_context;
struct fz_document;

namespace ocrtxt {

class pdf_pages {
public:
    // Null when the file is not a readable PDF (damaged, not a PDF, protected by a password).
    static std::unique_ptr<pdf_pages> open(const std::filesystem::path& pdf);
    ~pdf_pages();
    pdf_pages(const pdf_pages&) = delete;
    pdf_pages& operator=(const pdf_pages&) = delete;

    int count() const { return count_; }

    // Page `index` (0-based) at `dpi`, scaled down when its longer side would pass 10000 pixels;
    // empty when MuPDF fails.
    std::optional<gray_image> render(int index, int dpi);

private:
    pdf_pages(fz_context* ctx, fz_document* doc, int count) : ctx_(ctx), doc_(doc), count_(count) {}

    fz_context* ctx_;
    fz_document* doc_;
    int count_;
};

} // namespace ocrtxt

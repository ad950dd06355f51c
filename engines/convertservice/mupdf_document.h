#pragma once
// A PDF opened with MuPDF in a context of its own. Opening tells a damaged file from a
// protected one and from a wrong password, with the service's codes.
//
// One object belongs to one thread. MuPDF unwinds with longjmp, so code that calls it between
// fz_try and fz_catch keeps objects with destructors out of those blocks.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "convertservice/job_result.h"

namespace convertservice {

class mupdf_context {
public:
    mupdf_context();
    ~mupdf_context();
    mupdf_context(const mupdf_context&) = delete;
    mupdf_context& operator=(const mupdf_context&) = delete;

    fz_context* get() const { return ctx_; } // null when MuPDF could not start
    // The message of the error caught last, as UTF-8.
    std::string last_error() const;

private:
    fz_context* ctx_;
};

class mupdf_document {
public:
    // Opens `path` (native). `password` (UTF-8) is tried when the document needs one. On failure
    // nullptr and `why` holds the code (input_unreadable, password_needed, wrong_password) and
    // text.
    static std::unique_ptr<mupdf_document> open(const std::filesystem::path& path,
                                                const std::string& password, job_result& why);
    ~mupdf_document();
    mupdf_document(const mupdf_document&) = delete;
    mupdf_document& operator=(const mupdf_document&) = delete;

    fz_context* ctx() const { return context_->get(); }
    fz_document* doc() const { return doc_; }
    pdf_document* pdf() const { return pdf_document_from_fz_document(ctx(), doc_); }
    int page_count() const { return pages_; }
    std::string last_error() const { return context_->last_error(); }

private:
    mupdf_document(std::unique_ptr<mupdf_context> context, fz_document* doc, int pages)
        : context_(std::move(context)), doc_(doc), pages_(pages) {}

    std::unique_ptr<mupdf_context> context_;
    fz_document* doc_;
    int pages_;
};

// True when page `number` (1-based) is in the excluded list.
bool is_excluded(const std::vector<int>& excluded, int number);

} // namespace convertservice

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

#include "common/mupdf_context.h"
#include "common/mupdf_handles.h"
#include "convertservice/job_result.h"

namespace convertservice {

class mupdf_document {
public:
    // Opens `path` (native). `password` (UTF-8) is tried when the document needs one. On failure
    // nullptr and `why` holds the code (input_unreadable, password_needed, wrong_password) and
    // text.
    static std::unique_ptr<mupdf_document> open(const std::filesystem::path& path,
                                                const std::string& password, job_result& why);
    mupdf_document(const mupdf_document&) = delete;
    mupdf_document& operator=(const mupdf_document&) = delete;

    fz_context* ctx() const { return context_.get(); }
    fz_document* doc() const { return document_.get(); }
    pdf_document* pdf() const { return pdf_document_from_fz_document(ctx(), doc()); }
    int page_count() const { return pages_; }
    std::string last_error() const { return context_.last_error(); }

private:
    mupdf_document() = default;

    // The service has no console: MuPDF's notes about repaired files are not for anyone.
    engine::mupdf_context context_{engine::mupdf_messages::quiet};
    engine::document_ptr document_; // dropped before the context
    int pages_ = 0;
};

// True when page `number` (1-based) is in the excluded list.
bool is_excluded(const std::vector<int>& excluded, int number);

struct page_selection {
    std::unique_ptr<mupdf_document> document;
    std::vector<int> pages; // 0-based, in order: the pages not excluded
};

// Opens `path` (native) without a password and picks its pages not excluded. On failure the
// document is null and `why` holds the reason: the open's, or nothing_selected when every page is
// excluded.
page_selection open_selection(const std::filesystem::path& path, const std::vector<int>& excluded,
                              job_result& why);

} // namespace convertservice

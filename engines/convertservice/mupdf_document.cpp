#include "convertservice/mupdf_document.h"

#include <algorithm>

#include "common/mupdf_open.h"

namespace convertservice {

std::unique_ptr<mupdf_document> mupdf_document::open(const std::filesystem::path& path,
                                                     const std::string& password, job_result& why) {
    std::unique_ptr<mupdf_document> d(new mupdf_document());
    if (d->ctx() == nullptr) {
        why = job_result::failure(engine_failure, "the PDF engine could not start");
        return nullptr;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        why = job_result::failure(input_unreadable, "the input file does not exist");
        return nullptr;
    }
    auto opened = engine::open_document(d->ctx(), path, engine::document_kind::pdf, password);
    switch (opened.status) {
    case engine::open_status::opened:
        if (opened.pages <= 0)
            break;
        d->document_ = std::move(opened.document);
        d->pages_ = opened.pages;
        return d;
    case engine::open_status::password_needed:
        why = job_result::failure(password_needed, "the document is protected by a password");
        return nullptr;
    case engine::open_status::wrong_password:
        why = job_result::failure(wrong_password, "the password is wrong");
        return nullptr;
    case engine::open_status::unreadable:
    case engine::open_status::out_of_memory:
        break;
    }
    why = job_result::failure(input_unreadable, "the document is damaged or not readable");
    return nullptr;
}

bool is_excluded(const std::vector<int>& excluded, int number) {
    return std::find(excluded.begin(), excluded.end(), number) != excluded.end();
}

page_selection open_selection(const std::filesystem::path& path, const std::vector<int>& excluded,
                              job_result& why) {
    page_selection selection;
    selection.document = mupdf_document::open(path, "", why);
    if (!selection.document)
        return selection;
    for (int i = 0; i < selection.document->page_count(); ++i)
        if (!is_excluded(excluded, i + 1))
            selection.pages.push_back(i);
    if (selection.pages.empty()) {
        why = job_result::failure(nothing_selected, "every page is excluded");
        selection.document.reset();
    }
    return selection;
}

} // namespace convertservice

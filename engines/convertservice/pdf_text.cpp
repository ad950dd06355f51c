#include "convertservice/pdf_text.h"

#include <cerrno>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "convertservice/mupdf_document.h"
#include "pdf2office/text_export.h"
#include "service_link/service_codes.h"

namespace convertservice {
namespace {

engine::stext_ptr page_text(fz_context* ctx, fz_document* doc, int index, int flags) {
    fz_stext_page* text = nullptr;
    engine::mupdf_attempt(ctx, [&]() noexcept {
        fz_stext_options options{};
        options.flags = flags;
        text = fz_new_stext_page_from_page_number(ctx, doc, index, &options);
    });
    return engine::own<engine::stext_ptr>(ctx, text);
}

job_result write_output(const std::filesystem::path& output, const std::string& contents) {
    if (!engine::write_whole_file(output, contents))
        return job_result::failure(output_not_writable, engine::write_failure_text(errno));
    return job_result::success();
}

// The document is opened here first, so that a file that does not open, or a selection without
// pages, has the same codes and words as in the service's other outputs; the pages are then read
// by the office library, which gives them the editable Word file's reading order.
job_result export_pages(const std::filesystem::path& input, const std::vector<int>& excluded,
                        pdf2office::text_format format, const std::filesystem::path& output) {
    {
        job_result why;
        if (!open_selection(input, excluded, why).document)
            return why;
    }
    std::string contents, message;
    const int status = pdf2office::export_text(
        input, format, pdf2office::page_set(excluded.begin(), excluded.end()), contents, message);
    if (status != pdf2office::kConverted)
        return job_result::failure(engine_failure, message);
    return write_output(output, contents);
}

// A count's answer for a document that does not open: the password case has a value of its own.
job_result count_failure(const job_result& why) {
    return {why.value == password_needed ? PAGE_COUNT_PASSWORD : PAGE_COUNT_UNREADABLE,
            why.message};
}

} // namespace

job_result pdf_to_text(const std::filesystem::path& input, const std::vector<int>& excluded,
                       const std::filesystem::path& output) {
    return export_pages(input, excluded, pdf2office::text_format::plain, output);
}

job_result pdf_to_html(const std::filesystem::path& input, const std::vector<int>& excluded,
                       const std::filesystem::path& output) {
    return export_pages(input, excluded, pdf2office::text_format::html, output);
}

job_result pdf_page_count(const std::filesystem::path& input) {
    job_result why;
    auto d = mupdf_document::open(input, "", why);
    if (d)
        return {d->page_count(), {}};
    return count_failure(why);
}

// A scanned page has at least one image and no text a reader could select.
job_result pdf_is_scanned(const std::filesystem::path& input) {
    job_result why;
    auto d = mupdf_document::open(input, "", why);
    if (!d)
        return count_failure(why);
    for (int i = 0; i < d->page_count(); ++i) {
        const auto page = page_text(d->ctx(), d->doc(), i, FZ_STEXT_PRESERVE_IMAGES);
        if (!page)
            return {PAGE_COUNT_UNREADABLE, "a page cannot be read"};
        bool image = false;
        for (fz_stext_block* b = page->first_block; b; b = b->next) {
            if (b->type == FZ_STEXT_BLOCK_TEXT && b->u.t.first_line != nullptr)
                return {0, {}};
            image = image || b->type == FZ_STEXT_BLOCK_IMAGE;
        }
        if (!image)
            return {0, {}};
    }
    return {1, {}};
}

} // namespace convertservice

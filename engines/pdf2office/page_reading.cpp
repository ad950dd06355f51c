/*
 * Turns a PDF file into analysed pages: each page not excluded is read and analysed on its own,
 * and only once all are in are the paragraphs classified across the whole document; each failure
 * maps to a status code and an English message.
 */
#include "pdf2office/page_reading.h"

#include "pdf2office/page_analysis.h"
#include "pdf2office/paragraphs.h"

namespace pdf2office {
namespace {

// The caller returns any nonzero status at once; failed, and any value not listed, falls through
// to the engine failure.
int open_failure(open_result opened, std::string& message) {
    switch (opened) {
    case open_result::ok:
        return kConverted;
    case open_result::password:
        message = "the PDF is protected by a password";
        return kPasswordProtected;
    case open_result::damaged:
        message = "the PDF is damaged or is not a PDF";
        return kDamaged;
    case open_result::failed:
        break;
    }
    message = "the PDF engine could not start";
    return kEngineFailed;
}

} // namespace

page_request editable_word_request() {
    page_request request;
    request.images = true;
    request.slides_as_background = true;
    return request;
}

int read_analysed_pages(const std::filesystem::path& pdf, const page_request& request,
                        const page_set& excluded, std::vector<page_layout>& pages,
                        std::string& message, bool join_pages) {
    pdf_reader reader;
    if (const int status = open_failure(reader.open(pdf), message))
        return status;
    for (int i = 0; i < reader.page_count(); ++i) {
        // i counts pages from 0, excluded from 1.
        if (excluded.count(i + 1))
            continue;
        raw_page raw;
        if (!reader.read_page(i, request, raw)) {
            message = "page " + std::to_string(i + 1) + " of the PDF cannot be read";
            // One unreadable page ends the whole read; the pages already analysed stay in pages.
            return kDamaged;
        }
        pages.push_back(analyse_page(std::move(raw)));
    }
    if (pages.empty()) {
        message = "no page of the PDF is left to convert";
        return kNoPages;
    }
    classify_paragraphs(pages, join_pages);
    return kConverted;
}

} // namespace pdf2office

#include <cerrno>
#include <exception>
#include <system_error>

#include "common/whole_file.h"
#include "pdf2office/office_save.h"
#include "pdf2office/office_writers.h"
#include "pdf2office/page_reading.h"
#include "pdf2office/pdf2office.h"

namespace pdf2office {
namespace {

bool is_word(office_format f) {
    return f == office_format::doc || f == office_format::docx;
}

bool is_excel(office_format f) {
    return f == office_format::xls || f == office_format::xlsx;
}

page_request request_for(office_format format, bool easy_to_edit) {
    page_request request;
    if (is_word(format)) {
        if (easy_to_edit)
            return editable_word_request();
        request.background = true;
    } else if (format == office_format::pptx) {
        // Editable pages carry their images as pictures of their own over the page's drawing;
        // a slide's decorations (bars, shadows, bullets) stay in its one background picture, as
        // in editable Word, so they part none of its text, while its photos stay pictures.
        request.background = true;
        request.images = easy_to_edit;
        request.background_images = !easy_to_edit;
        request.slides_as_background = easy_to_edit;
        request.slide_photos = easy_to_edit;
    }
    return request;
}

// Writes the format at partial; DOC and XLS are written as their OOXML sibling first and saved
// by the office in the old format.
int write_format(const std::vector<page_layout>& pages, office_format format, bool easy_to_edit,
                 const std::filesystem::path& partial, std::string& message) {
    bool ok = false;
    switch (format) {
    case office_format::docx:
        ok = write_docx(pages, !easy_to_edit, partial, message);
        break;
    case office_format::xlsx:
        ok = write_xlsx(pages, easy_to_edit, partial, message);
        break;
    case office_format::pptx:
        ok = write_pptx(pages, !easy_to_edit, partial, message);
        break;
    case office_format::doc:
    case office_format::xls: {
        auto modern = partial;
        modern += is_word(format) ? ".docx" : ".xlsx";
        ok = is_word(format) ? write_docx(pages, !easy_to_edit, modern, message)
                             : write_xlsx(pages, easy_to_edit, modern, message);
        const auto saved = ok && save_in_old_format(modern, partial, is_word(format), message);
        std::error_code ignored;
        std::filesystem::remove(modern, ignored); // a sibling cut short by a full disk too
        if (!ok)
            return kCannotWrite;
        return saved ? kConverted : kOfficeUnavailable;
    }
    }
    return ok ? kConverted : kCannotWrite;
}

int convert(const std::filesystem::path& pdf, const std::filesystem::path& out,
            office_format format, bool easy_to_edit, const page_set& excluded,
            std::string& message) {
    if (!is_word(format) && !is_excel(format) && format != office_format::pptx) {
        message = "unknown output format";
        return kUnknownFormat;
    }
    std::vector<page_layout> pages;
    if (int status =
            read_analysed_pages(pdf, request_for(format, easy_to_edit), excluded, pages, message,
                                is_word(format))) // slides and sheets keep each page's text
        return status;
    const auto partial = engine::partial_path(out);
    const int status = write_format(pages, format, easy_to_edit, partial, message);
    if (status != kConverted) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return status;
    }
    if (!engine::commit_partial(partial, out)) {
        message = engine::write_failure_text(errno);
        return kCannotWrite;
    }
    return kConverted;
}

} // namespace

int convert_pdf_to_office(const std::filesystem::path& pdf, const std::filesystem::path& out,
                          office_format format, bool easy_to_edit, const page_set& excluded,
                          std::string& message) {
    message.clear();
    try {
        return convert(pdf, out, format, easy_to_edit, excluded, message);
    } catch (const std::bad_alloc&) {
        message = "out of memory";
    } catch (const std::exception& e) {
        message = std::string("conversion failed: ") + e.what();
    }
    return kEngineFailed;
}

} // namespace pdf2office

#include "convertservice/office_outputs.h"

#include <string>

#ifdef KALPORA_HAVE_PDF2OFFICE
#include "pdf2office/pdf2office.h"
#endif

namespace convertservice {

#ifdef KALPORA_HAVE_PDF2OFFICE

namespace {

int service_code(int status) {
    switch (status) {
    case pdf2office::kConverted:
        return ok;
    case pdf2office::kPasswordProtected:
        return password_needed;
    case pdf2office::kDamaged:
        return input_unreadable;
    case pdf2office::kNoPages:
        return nothing_selected;
    case pdf2office::kCannotWrite:
        return output_not_writable;
    case pdf2office::kUnknownFormat:
        return unsupported;
    default: // the office for DOC and XLS could not run, or the engine failed
        return engine_failure;
    }
}

} // namespace

job_result pdf_to_office(int format, const std::filesystem::path& input,
                         const std::filesystem::path& output, const std::vector<int>& excluded,
                         bool easy_edit) {
    std::string message;
    const int status = pdf2office::convert_pdf_to_office(
        input, output, static_cast<pdf2office::office_format>(format), easy_edit,
        pdf2office::page_set(excluded.begin(), excluded.end()), message);
    return {service_code(status), status == pdf2office::kConverted ? std::string() : message};
}

#else

job_result pdf_to_office(int format, const std::filesystem::path&, const std::filesystem::path&,
                         const std::vector<int>&, bool) {
    return job_result::failure(unsupported, "output format " + std::to_string(format) +
                                                " is not available in this build");
}

#endif

} // namespace convertservice

#include "com2pdf/office_export.h"

#include <LibreOfficeKit/LibreOfficeKit.hxx>
#include <cstdlib>
#include <system_error>

#include "com2pdf/export_options.h"
#include "common/office_setup.h"
#include "common/whole_file.h"

namespace com2pdf {

export_status export_pdf(const export_request& request) {
    try {
        const auto program = engine::office_program_folder();
        if (!std::filesystem::exists(program / "soffice"))
            return export_status::no_office;
        const auto profile = engine::take_office_profile("com2pdf");
        lok::Office* office = lok::lok_cpp_init(program.c_str(), engine::file_url(profile).c_str());
        if (office == nullptr)
            return export_status::no_office;
        const auto source = std::filesystem::absolute(request.source);
        lok::Document* document = office->documentLoad(engine::file_url(source).c_str());
        if (document == nullptr)
            return export_status::cannot_load;

        const auto output = std::filesystem::absolute(request.output);
        const auto partial = engine::partial_path(output);
        const char* options =
            request.filter_options.empty() ? nullptr : request.filter_options.c_str();
        std::error_code error;
        const bool saved = document->saveAs(engine::file_url(partial).c_str(), "pdf", options);
        if (!saved || std::filesystem::file_size(partial, error) == 0 || error) {
            std::filesystem::remove(partial, error);
            return export_status::cannot_export;
        }
        return engine::commit_partial(partial, output) ? export_status::done
                                                       : export_status::cannot_write;
    } catch (const std::exception&) {
        return export_status::cannot_export;
    }
}

} // namespace com2pdf

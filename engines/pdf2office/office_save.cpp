#include "pdf2office/office_save.h"

#include <LibreOfficeKit/LibreOfficeKit.hxx>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include "common/office_setup.h"

namespace pdf2office {
namespace {

std::mutex office_mutex;       // guards office and every call into it
lok::Office* office = nullptr; // one per process, never released: the office cannot restart
bool office_failed = false;

lok::Office* the_office() {
    if (office == nullptr && !office_failed) {
        const auto program = engine::office_program_folder();
        if (std::filesystem::exists(program / "soffice"))
            office = lok::lok_cpp_init(
                program.c_str(),
                engine::file_url(engine::take_office_profile("pdf2office")).c_str());
        office_failed = office == nullptr;
    }
    return office;
}

} // namespace

bool save_in_old_format(const std::filesystem::path& source, const std::filesystem::path& target,
                        bool word, std::string& error) {
    try {
        std::lock_guard lock(office_mutex);
        lok::Office* lo = the_office();
        if (lo == nullptr) {
            error = "LibreOffice is not installed or cannot start";
            return false;
        }
        std::unique_ptr<lok::Document> document(
            lo->documentLoad(engine::file_url(std::filesystem::absolute(source)).c_str()));
        if (!document) {
            error = "LibreOffice cannot open the converted file";
            return false;
        }
        // The filter decides the format; the target keeps its temporary name.
        const bool saved = document->saveAs(
            engine::file_url(std::filesystem::absolute(target)).c_str(), word ? "doc" : "xls",
            word ? "FilterName=MS Word 97" : "FilterName=MS Excel 97");
        std::error_code size_error;
        if (!saved || std::filesystem::file_size(target, size_error) == 0 || size_error) {
            error = "LibreOffice cannot save the file";
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = std::string("LibreOffice failed: ") + e.what();
        return false;
    }
}

} // namespace pdf2office

// Fuzz target: the PDF reading path of the Word, Excel and text writers. The bytes are a PDF file
// as a user hands it over; it is converted to DOCX (the page's layout kept) and XLSX (every page on
// one sheet) by the PDF-to-office library and to plain text by the service's text writer. Each may
// fail on a damaged file; none may crash, leak or hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "convertservice/pdf_text.h"
#include "pdf2office/pdf2office.h"

namespace {

namespace fs = std::filesystem;

// One folder per process for the input and the outputs.
const fs::path& work_folder() {
    static const fs::path folder = [] {
        auto made = fs::temp_directory_path() / ("kalpora-pdf-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(made);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(work_folder(), ignored);
        });
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path pdf = work_folder() / "in.pdf";
    {
        std::ofstream out(pdf, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string message;
    (void)pdf2office::convert_pdf_to_office(pdf, work_folder() / "out.docx",
                                            pdf2office::office_format::docx, false, {}, message);
    (void)pdf2office::convert_pdf_to_office(pdf, work_folder() / "out.xlsx",
                                            pdf2office::office_format::xlsx, true, {}, message);
    (void)convertservice::pdf_to_text(pdf, {}, work_folder() / "out.txt");
    return 0;
}

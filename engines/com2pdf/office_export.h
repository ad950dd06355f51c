#pragma once
// One office document to PDF with LibreOfficeKit, in this process. The office runs with a user
// profile of its own that no other running com2pdf uses at the same time: profiles are slots
// under the user's cache folder, each taken with a file lock that the system releases even when
// the process is killed, and kept warm for later runs.

#include <filesystem>
#include <string>

namespace com2pdf {

enum class export_status {
    done,
    no_office,     // LibreOffice is not installed or cannot start
    cannot_load,   // the document cannot be opened (damaged, password, unknown format)
    cannot_export, // the office could not write the PDF (or the page range selects nothing)
    cannot_write,  // the finished PDF could not be put in place
};

struct export_request {
    std::filesystem::path source;
    std::filesystem::path output;
    std::string filter_options; // see pdf_filter_options
};

// Writes the PDF whole or not at all. Never throws.
export_status export_pdf(const export_request& request);

} // namespace com2pdf

#pragma once
// PDF to editable Word, Excel and PowerPoint files, built on MuPDF's structured text.
//
// One call converts one PDF. The output is written whole or not at all: the file is made under a
// temporary name in the output's folder and renamed over the output when complete, so a failure
// never leaves a partial file (an existing file at the output path is replaced only on success).
// Paths are native (UTF-8 on Linux). Calls are independent and may run on several threads at
// once; DOC and XLS outputs start LibreOfficeKit in the calling process, which allows one office
// instance per process, so those two formats are serialised within a process; a process that
// wrote one must end with _exit, since the office's threads outlive main and tear down badly
// under the static destructors. Never throws.

#include <filesystem>
#include <set>
#include <string>

namespace pdf2office {

// The service's output format codes.
enum class office_format { doc = 7, docx = 8, xls = 9, xlsx = 10, pptx = 12 };

// 1-based page numbers not to convert.
using page_set = std::set<int>;

// Results. The values are stable: the conversion service passes them on as its return values.
enum convert_status : int {
    kConverted = 0,
    kPasswordProtected = -1, // the PDF needs a password to be opened
    kDamaged = -2,           // not a PDF, or damaged beyond repair
    kNoPages = -3,           // every page is excluded, or the document has none
    kCannotWrite = -4,       // the output (or its temporary file) cannot be written
    kOfficeUnavailable = -5, // DOC/XLS: LibreOffice cannot be started or cannot save the file
    kEngineFailed = -6,      // out of memory or another failure while reading or writing
    kUnknownFormat = -7,     // a format code outside doc, docx, xls, xlsx, pptx
};

// easy_to_edit: for Word and PowerPoint, flowing editable text (true) or the page's layout kept
// with positioned text (false); for Excel, every page into one worksheet (true) or one worksheet
// per page (false). message receives an English description of a failure, empty on success.
int convert_pdf_to_office(const std::filesystem::path& pdf, const std::filesystem::path& out,
                          office_format format, bool easy_to_edit, const page_set& excluded,
                          std::string& message);

} // namespace pdf2office

#pragma once
// Saving a DOCX or XLSX file as Word 97 (.doc) or Excel 97 (.xls) with LibreOfficeKit.

#include <filesystem>
#include <string>

namespace pdf2office {

// word: Word 97 from a DOCX file; otherwise Excel 97 from an XLSX file. The target is written
// in place (callers give a temporary name). Serialised within the process: LibreOfficeKit runs
// one office per process. False with a reason when the office is missing or fails.
bool save_in_old_format(const std::filesystem::path& source, const std::filesystem::path& target,
                        bool word, std::string& error);

} // namespace pdf2office

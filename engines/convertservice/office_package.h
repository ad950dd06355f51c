#pragma once
// A look into an office package (DOCX, XLSX, PPTX, ODF: a zip) before LibreOffice loads it.
//
// LibreOffice holds a document's whole text several times over while it imports it: a 300 KB
// DOCX holding 300 MB of blanks takes it over 2 GB and most of a minute. Such a package is told
// by its central directory alone, without unpacking anything.

#include <filesystem>
#include <string>

namespace convertservice {

// Empty when the package is of a size LibreOffice can load; otherwise why not, in words for the
// log. A file that is not a readable zip gives empty too (the import judges it).
//   - more than 1 GiB unpacked in all, or
//   - a part of more than 32 MiB unpacked that is more than 100 times its packed size (no real
//     document's XML repeats itself that much; padding and bombs do).
std::string oversized_package(const std::filesystem::path& file);

} // namespace convertservice

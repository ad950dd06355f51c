#pragma once
// A text listing of what the reader and the analysis find on each page, for looking into a
// conversion that went wrong (pdf2office-cli --dump).

#include <filesystem>
#include <string>

namespace pdf2office {

// Empty when the PDF cannot be read.
std::string dump_layout(const std::filesystem::path& pdf);

} // namespace pdf2office

#pragma once
// Pictures of PDF pages and of text, made with MuPDF, and page counts, for the helper programs'
// tests.

#include <filesystem>
#include <string>
#include <vector>

namespace engines_test {

// Renders page 1 of a PDF to a grey PNG image at the resolution given in dots per inch.
// Throws std::runtime_error when MuPDF fails.
void render_png(const std::filesystem::path& pdf, const std::filesystem::path& png, int dpi);

// Draws lines of UTF-8 text with a font file (index: the face in a collection) black on white
// into a grey PNG at the resolution given, the size in points, one line under the other with a
// margin of half an inch. Throws std::runtime_error when MuPDF fails.
void render_text_png(const std::filesystem::path& png, const std::filesystem::path& font_file,
                     int font_index, const std::vector<std::string>& lines, float points, int dpi);

// The page count of a PDF; -1 when it cannot be read.
int count_pages(const std::filesystem::path& pdf);

} // namespace engines_test

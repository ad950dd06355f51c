#pragma once
// PDF files with given page content, made with MuPDF, for the helper programs' tests.

#include <filesystem>
#include <string>
#include <vector>

namespace engines_test {

// Writes an A4 PDF with one page per content stream; the streams may use the font /F1
// (Helvetica). Throws std::runtime_error when MuPDF fails.
void write_pdf(const std::filesystem::path& file, const std::vector<std::string>& pages);

// Renders page 1 of a PDF to a PNG image at the resolution given in dots per inch.
void render_png(const std::filesystem::path& pdf, const std::filesystem::path& png, int dpi);

// Draws lines of UTF-8 text with a font file (index: the face in a collection) black on white
// into a grey PNG at the resolution given, the size in points, one line under the other with a
// margin of half an inch. Throws std::runtime_error when MuPDF fails.
void render_text_png(const std::filesystem::path& png, const std::filesystem::path& font_file,
                     int font_index, const std::vector<std::string>& lines, float points, int dpi);

// The page count of a PDF; -1 when it cannot be read.
int count_pages(const std::filesystem::path& pdf);

} // namespace engines_test

#pragma once
// Scanned pages for the tests and the benchmarks of ocrdoc, made on the spot: a PDF page written
// with MuPDF, rendered at 300 dpi, then turned a little and sprinkled with noise as a scanner
// would; and readers for the Word and Excel files that come out.

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ocrdoc_test {

using Grid = std::vector<std::vector<std::string>>; // rows of cell texts

// A ruled table of the given cells (the first row a header) under a title, every cell 110 x 28
// points; text that is not ASCII is set in the CJK font.
Grid sample_table();
// The same in Chinese (names, places) with the same numbers; a title of its own.
Grid sample_chinese_table();
void write_table_pdf(const std::filesystem::path& pdf, const Grid& cells);

// A title across the page over two columns of text; the paragraphs of the left column come
// before those of the right one.
struct TwoColumns {
    std::string title;
    std::vector<std::string> left, right; // paragraphs, each drawn over several lines
};
TwoColumns sample_columns();
void write_columns_pdf(const std::filesystem::path& pdf, const TwoColumns& text);

// Renders page 1 at 300 dpi as a grey PNG, turned by `degrees` (white brought in) and with noise:
// every pixel moved by up to +-`noise` grey levels and about one pixel in 2,000 made black.
void scan_pdf_page(const std::filesystem::path& pdf, const std::filesystem::path& png,
                   double degrees, int noise, unsigned seed = 7);

// The cells of a worksheet (sheet 1-based in workbook order) by (row, column), 0-based; numbers
// as their shortest text ("3.5"), shared strings as they are.
std::map<std::pair<int, int>, std::string> sheet_cells(const std::filesystem::path& xlsx,
                                                       int sheet = 1);
int sheet_count(const std::filesystem::path& xlsx);

// Texts of the Word document's paragraphs that hold any, in document order.
std::vector<std::string> word_paragraphs(const std::filesystem::path& docx);

// Share of the grid's cells found at their place in the sheet: the same text at the same row and
// column relative to the grid's place, taken where the most cells agree. Texts are compared by
// their letters and digits, without case.
double cells_in_place(const Grid& expected, const std::map<std::pair<int, int>, std::string>& got);

// Lower-case letters and digits of a text only, and every character beyond ASCII.
std::string squeezed(const std::string& text);

} // namespace ocrdoc_test

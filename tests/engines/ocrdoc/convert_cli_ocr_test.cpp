// kalpora-convert --ocr: a scanned PDF (a page that is only a picture of its text) turned into a
// Word file that holds the text, a page image into an Excel table, and the commands --ocr does not
// make refused as a bad command line.
#include <filesystem>

#include <gtest/gtest.h>

#include "program_test.h"
#include "scan_samples.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace ocrdoc_test;

class ConvertOcr : public engines_test::program_test {
protected:
    ConvertOcr() : program_test(KALPORA_CONVERT_PATH) {}
};

TEST_F(ConvertOcr, TurnsAScannedPdfIntoWordWithItsText) {
    write_columns_pdf(dir.path() / "columns.pdf", sample_columns());
    scan_pdf_page(dir.path() / "columns.pdf", dir.path() / "page.png", 0.5, 20);
    ASSERT_EQ(run({"images-to-pdf", "-o", path("scan.pdf"), path("page.png")}), 0);
    ASSERT_EQ(run({"docx", "--ocr", path("scan.pdf")}), 0);
    const auto paragraphs = word_paragraphs(dir.path() / "scan.docx");
    ASSERT_GE(paragraphs.size(), 5u);
    EXPECT_EQ(squeezed(paragraphs[0]), squeezed(sample_columns().title));
    EXPECT_NE(squeezed(paragraphs[1]).find("theriverwashigh"), std::string::npos) << paragraphs[1];
}

TEST_F(ConvertOcr, TurnsAPageImageIntoAnExcelTable) {
    write_table_pdf(dir.path() / "table.pdf", sample_table());
    scan_pdf_page(dir.path() / "table.pdf", dir.path() / "表格 scan.png", -0.6, 20);
    ASSERT_EQ(run({"xlsx", "--ocr", path("表格 scan.png")}), 0);
    EXPECT_GE(cells_in_place(sample_table(), sheet_cells(dir.path() / "表格 scan.xlsx")), 0.95);
    // Text: the rows in reading order, a row's cells apart by tabs.
    ASSERT_EQ(run({"txt", "--ocr", path("表格 scan.png")}), 0);
    const auto text = test_support::read_file(dir.path() / "表格 scan.txt");
    EXPECT_NE(text.find("Apples\tNorth\t120\t3.5\n"), std::string::npos) << text;
}

TEST_F(ConvertOcr, RefusesWhatItCannotMakeAndFailsOnWhatItCannotRead) {
    dir.write("broken.png", "no picture here");
    dir.write("a.pdf", "not a pdf either");
    expect_exit_codes({
        {"pptx", {"pptx", "--ocr", path("a.pdf")}, 2},
        {"jpg", {"jpg", "--ocr", path("a.pdf")}, 2},
        {"broken image", {"docx", "--ocr", path("broken.png")}, 1},
        {"damaged pdf", {"txt", "--ocr", path("a.pdf")}, 1},
    });
    EXPECT_FALSE(fs::exists(dir.path() / "broken.docx"));
    EXPECT_FALSE(fs::exists(dir.path() / "a.txt"));
}

} // namespace

// ocrdoc.exe on scanned pages made by the tests: a ruled table into Excel cells, two columns of
// text into Word paragraphs in reading order, and the failures with their exit codes, none of
// which leaves a file behind.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "program_test.h"
#include "scan_samples.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace ocrdoc_test;

class OcrDocProgram : public engines_test::program_test {
protected:
    OcrDocProgram() : program_test(OCRDOC_PATH) {}

    // A scanned page of the table (turned 0.7 degrees, with noise), made once per test.
    std::string table_scan() {
        write_table_pdf(dir.path() / "table.pdf", sample_table());
        scan_pdf_page(dir.path() / "table.pdf", dir.path() / "table.png", 0.7, 30);
        return path("table.png");
    }
    std::string columns_scan() {
        write_columns_pdf(dir.path() / "columns.pdf", sample_columns());
        scan_pdf_page(dir.path() / "columns.pdf", dir.path() / "columns.png", -0.4, 20);
        return path("columns.png");
    }

    bool only_files(const std::vector<std::string>& names) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        auto expected = names;
        std::sort(expected.begin(), expected.end());
        return found == expected;
    }
};

TEST_F(OcrDocProgram, PutsARuledTableOfAScannedPageIntoCells) {
    const auto page = table_scan();
    ASSERT_EQ(run({"xlsx", path("table.xlsx"), "1", page}), 0);
    const auto cells = sheet_cells(dir.path() / "table.xlsx");
    EXPECT_GE(cells_in_place(sample_table(), cells), 0.95);
}

TEST_F(OcrDocProgram, GivesEachPageASheetOfItsOwnOrAllPagesOne) {
    const auto page = table_scan();
    ASSERT_EQ(run({"xlsx", path("pages.xlsx"), "0", page, page}), 0);
    EXPECT_EQ(sheet_count(dir.path() / "pages.xlsx"), 2);
    ASSERT_EQ(run({"xlsx", path("one.xlsx"), "1", page, page}), 0);
    EXPECT_EQ(sheet_count(dir.path() / "one.xlsx"), 1);
}

TEST_F(OcrDocProgram, ReadsTwoColumnsIntoParagraphsInReadingOrder) {
    const auto page = columns_scan();
    ASSERT_EQ(run({"docx", path("columns.docx"), "0", page}), 0);
    const auto paragraphs = word_paragraphs(dir.path() / "columns.docx");
    const auto text = sample_columns();
    std::vector<std::string> expected{text.title};
    expected.insert(expected.end(), text.left.begin(), text.left.end());
    expected.insert(expected.end(), text.right.begin(), text.right.end());
    ASSERT_EQ(paragraphs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The paragraph's first and last words: recognition may miss a letter in between.
        const auto want = squeezed(expected[i]), got = squeezed(paragraphs[i]);
        EXPECT_EQ(got.substr(0, 8), want.substr(0, 8)) << paragraphs[i];
        EXPECT_GE(got.size(), want.size() * 9 / 10) << paragraphs[i];
    }
}

TEST_F(OcrDocProgram, FailsWithItsCodeAndLeavesNoFile) {
    const auto page = table_scan();
    dir.write("not-an-image.png", "these bytes are no picture");
    const std::vector<std::string> before{"table.pdf", "table.png", "not-an-image.png"};
    expect_exit_codes({
        {"no page", {"docx", path("a.docx"), "0"}, 1},
        {"unknown kind", {"pptx", path("a.pptx"), "0", page}, 1},
        {"one-sheet flag not 0 or 1", {"xlsx", path("a.xlsx"), "2", page}, 1},
        {"empty output path", {"docx", "", "0", page}, 1},
        {"missing image", {"docx", path("a.docx"), "0", path("gone.png")}, 2},
        {"not an image", {"docx", path("a.docx"), "0", page, path("not-an-image.png")}, 2},
        {"output folder missing", {"docx", path("gone/a.docx"), "0", page}, 5},
    });
    EXPECT_TRUE(only_files(before));
}

// A disk that fills up while the document is written: code 5, the earlier file kept as it was,
// no temporary file left.
TEST_F(OcrDocProgram, KeepsAnEarlierOutputWhenTheDiskIsFull) {
    const auto page = table_scan();
    dir.write("full/table.xlsx", "an earlier file");
    ::setenv("LD_PRELOAD", ENOSPC_SHIM, 1);
    ::setenv("KALPORA_ENOSPC_DIR", (dir.path() / "full").c_str(), 1);
    ::setenv("KALPORA_ENOSPC_AFTER", "100", 1);
    const int xlsx = run({"xlsx", path("full/table.xlsx"), "0", page});
    const int docx = run({"docx", path("full/table.docx"), "0", page});
    for (const char* name : {"LD_PRELOAD", "KALPORA_ENOSPC_DIR", "KALPORA_ENOSPC_AFTER"})
        ::unsetenv(name);
    EXPECT_EQ(xlsx, 5);
    EXPECT_EQ(docx, 5);
    EXPECT_EQ(test_support::read_file(dir.path() / "full/table.xlsx"), "an earlier file");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "full"), {}), 1);
}

} // namespace

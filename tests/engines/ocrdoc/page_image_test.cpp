// Scanned pages made ready for recognition: the slant measured and taken out, the ruling lines of
// a table found through noise (and nothing taken for a rule on a page of text), the empty cells
// of a table told apart from those that hold text.
#include <cmath>

#include <gtest/gtest.h>

#include "ocrdoc/cell_rereading.h"
#include "ocrdoc/page_image.h"
#include "scan_samples.h"
#include "support/temp_dir.h"

namespace {

using namespace ocrdoc_test;

ocrdoc::PreparedPage prepared(const std::filesystem::path& png) {
    std::string error;
    auto page = ocrdoc::read_page_image(png, error);
    EXPECT_TRUE(page) << error;
    return page ? ocrdoc::prepare_page(std::move(*page)) : ocrdoc::PreparedPage{};
}

size_t count(const std::vector<ocrdoc::RulingLine>& lines, bool horizontal) {
    size_t n = 0;
    for (const auto& l : lines)
        n += l.horizontal == horizontal;
    return n;
}

TEST(PageImage, LevelsASlantedTableAndFindsEveryRuleThroughTheNoise) {
    test_support::temp_dir dir;
    write_table_pdf(dir.path() / "table.pdf", sample_table());
    struct Case {
        double degrees;
        int noise;
    };
    for (const Case c : {Case{0, 0}, Case{0.7, 30}, Case{-1.5, 30}, Case{2.5, 50}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, noise " << c.noise);
        scan_pdf_page(dir.path() / "table.pdf", dir.path() / "table.png", c.degrees, c.noise);
        const auto page = prepared(dir.path() / "table.png");
        EXPECT_NEAR(page.dpi, 300, 0.5);
        EXPECT_NEAR(std::fabs(page.skew), std::fabs(c.degrees), 0.15);
        // 11 rules across, 5 down, each whole: no rule broken into pieces by the noise.
        EXPECT_EQ(count(page.rules.lines, true), 11u);
        EXPECT_EQ(count(page.rules.lines, false), 5u);
        for (const auto& l : page.rules.lines)
            EXPECT_GT(l.horizontal ? l.box.width() : l.box.height(), 1100);
    }
}

TEST(PageImage, TakesNoStrokeOfTextForARule) {
    test_support::temp_dir dir;
    write_columns_pdf(dir.path() / "columns.pdf", sample_columns());
    scan_pdf_page(dir.path() / "columns.pdf", dir.path() / "columns.png", 1.0, 40);
    EXPECT_TRUE(prepared(dir.path() / "columns.png").rules.lines.empty());
}

TEST(PageImage, TakesTheFilesResolutionOnlyWhereItMakesAPage) {
    test_support::temp_dir dir;
    struct Case {
        const char* name;
        int width, dpi;
        double expected;
    } const cases[] = {
        {"a scan at 300 dpi", 2480, 300, 300},
        {"a scan at 150 dpi", 1275, 150, 150},
        {"no resolution: A4 wide", 2480, 0, 2480 / 8.27},
        {"a photograph marked 72 dpi: A4 wide", 4000, 72, 4000 / 8.27},
        {"a small picture marked 72 dpi", 600, 72, 72},
    };
    for (const auto& c : cases) {
        ocrdoc::PixPtr pix(pixCreate(c.width, 40, 8));
        pixSetAllArbitrary(pix.get(), 255);
        pixSetResolution(pix.get(), c.dpi, c.dpi);
        const auto file = dir.path() / "page.png";
        ASSERT_EQ(pixWrite(file.c_str(), pix.get(), IFF_PNG), 0);
        std::string error;
        const auto page = ocrdoc::read_page_image(file, error);
        ASSERT_TRUE(page) << c.name << ": " << error;
        EXPECT_NEAR(page->dpi, c.expected, 0.5) << c.name;
    }
}

TEST(PageImage, RefusesWhatIsNoImage) {
    test_support::temp_dir dir;
    const auto file = dir.write("page.png", "\x89PNG but nothing after it");
    std::string error;
    EXPECT_FALSE(ocrdoc::read_page_image(file, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    EXPECT_FALSE(ocrdoc::read_page_image(dir.path() / "missing.png", error));
}

TEST(DoubtfulCells, AreTheEmptyCellsAndThoseReadWithLittleConfidence) {
    ocrdoc::ScannedPage page;
    page.width = 2480;
    page.height = 3508;
    for (int y : {600, 720, 840})
        page.rules.push_back({{300, y - 2, 1220, y + 2}, true});
    for (int x : {300, 760, 1220})
        page.rules.push_back({{x - 2, 600, x + 2, 840}, false});
    page.lines = {{"Item", {330, 640, 460, 680}, 0.9f},
                  {"Pears", {330, 760, 500, 800}, 0.9f},
                  {"AAS", {790, 760, 880, 800}, 0.5f}};
    const auto cells = ocrdoc::doubtful_cells(page);
    ASSERT_EQ(cells.size(), 2u);
    // The empty cell top right, between its rules.
    EXPECT_NEAR(cells[0].box.left, 760, 1);
    EXPECT_NEAR(cells[0].box.top, 600, 1);
    EXPECT_NEAR(cells[0].box.right, 1220, 1);
    EXPECT_NEAR(cells[0].box.bottom, 720, 1);
    EXPECT_TRUE(cells[0].lines.empty());
    EXPECT_EQ(cells[0].confidence, 0);
    // The doubtful reading bottom right, with its line.
    EXPECT_EQ(cells[1].lines, std::vector<size_t>{2});
    EXPECT_EQ(cells[1].confidence, 0.5f);
}

// A cell read again replaces its reading only with a more confident one.
TEST(DoubtfulCells, TakeTheMoreConfidentReading) {
    ocrdoc::ScannedPage page;
    page.width = 1200;
    page.height = 600;
    page.dpi = 300;
    for (int y : {100, 300})
        page.rules.push_back({{100, y - 2, 1100, y + 2}, true});
    for (int x : {100, 600, 1100})
        page.rules.push_back({{x - 2, 100, x + 2, 300}, false});
    page.lines = {{"AAS", {150, 150, 300, 200}, 0.5f}, {"7.3", {650, 150, 750, 200}, 0.6f}};
    ocrdoc::PixPtr gray(pixCreate(1200, 600, 8));
    pixSetAllArbitrary(gray.get(), 255);
    for (int x : {150, 650}) { // ink in both cells
        Box* box = boxCreate(x, 150, 150, 50);
        pixClearInRect(gray.get(), box);
        boxDestroy(&box);
    }
    int reads = 0;
    const ocrdoc::CellReader reader = [&](Pix*, ocrdoc::ScannedPage& found, std::string&) {
        ++reads;
        // Sure of the first cell, less sure than before of the second.
        found.lines.push_back(
            {reads <= 1 ? "1.15" : "7.8", {40, 40, 120, 80}, reads <= 1 ? 0.95f : 0.3f});
        return 0;
    };
    std::string error;
    ASSERT_EQ(ocrdoc::reread_doubtful_cells(gray.get(), page, reader, error), 0);
    EXPECT_EQ(reads, 3); // the sure reading needs no second size
    std::vector<std::string> texts;
    for (const auto& l : page.lines)
        texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"7.3", "1.15"}));
    // Back in page pixels: the cell's inside (6 pixels in) less the 75 pixels of white round it.
    EXPECT_EQ(page.lines[1].box.left, 100 + 6 - 75 + 40);
}

} // namespace

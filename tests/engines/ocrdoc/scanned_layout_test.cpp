// The layout of recognised lines made by hand: sizes from line heights, lines cut at the ruling
// lines that cross them, ruled tables into cells, columns read one after the other.
#include <gtest/gtest.h>

#include "ocrdoc/line_cutting.h"
#include "ocrdoc/scanned_layout.h"

namespace {

using ocrdoc::RulingLine;
using ocrdoc::ScannedLine;
using ocrdoc::ScannedPage;

ScannedLine line(const std::string& text, int left, int top, int right, int height = 42,
                 float confidence = 0.9f) {
    return {text, {left, top, right, top + height}, confidence};
}

RulingLine across(int left, int right, int y) {
    return {{left, y - 2, right, y + 2}, true};
}
RulingLine down(int x, int top, int bottom) {
    return {{x - 2, top, x + 2, bottom}, false};
}

std::vector<std::string> block_texts(const pdf2office::page_layout& page) {
    std::vector<std::string> out;
    for (const auto& b : page.blocks)
        if (b.type == pdf2office::block::kind::paragraph)
            out.push_back(b.text.text());
    return out;
}

TEST(ScannedLayout, BodyLinesShareOneSizeAndTallerLinesClusterByLevel) {
    std::vector<ScannedLine> lines{
        line("A Title That Stands Out", 300, 100, 2000, 100),
        line("Another Title Of The Same", 300, 300, 2000, 88),
        line("the body text of the page runs on", 300, 500, 2000, 42),
        line("over lines without descenders here", 300, 560, 2000, 34),
        line("and lines with tall and deep letters", 300, 620, 2000, 46),
        line("Section heading", 300, 700, 1200, 62),
    };
    for (int i = 0; i < 6; ++i) // a page holds more body text than headings
        lines.push_back(line("more of the body text, line by line", 300, 800 + 60 * i, 2000));
    const auto sizes = ocrdoc::line_sizes(lines, 300);
    ASSERT_EQ(sizes.size(), lines.size());
    EXPECT_EQ(sizes[2], sizes[3]);
    EXPECT_EQ(sizes[2], sizes[4]);
    EXPECT_NEAR(sizes[2], 10.5, 0.25); // 42 pixels at 300 dpi: 10 points of box, 0.95 em
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_GT(sizes[5], sizes[2]);
    EXPECT_LT(sizes[5], sizes[0]);
}

TEST(ScannedLayout, CutsALineWhereARulingLineCrossesIt) {
    ScannedPage page;
    page.width = 2480;
    page.height = 3508;
    // Two cells read as one line; the rule between them at x 700.
    page.lines = {line("Apples North 120", 320, 1010, 1100)};
    page.rules = {down(700, 1000, 1060)};
    const auto raw = ocrdoc::raw_page_of(page);
    ASSERT_EQ(raw.lines.size(), 2u);
    EXPECT_EQ(raw.lines[0].text(), "Apples");
    EXPECT_EQ(raw.lines[1].text(), "North 120");
    EXPECT_LT(raw.lines[0].area.cx(), 700 * 72.0 / 300);
    EXPECT_GT(raw.lines[1].area.cx(), 700 * 72.0 / 300);
    EXPECT_NEAR(raw.width, 595.2, 0.1);
}

// Chinese has no blanks to cut at: the cut falls between the characters the widths give.
TEST(ScannedLayout, CutsAChineseLineBetweenCharacters) {
    ScannedPage page;
    page.width = 2480;
    page.height = 3508;
    // Seven characters 100 pixels wide from x 300, rules at 500 and 800.
    page.rules = {down(500, 1000, 1060), down(800, 1000, 1060)};
    page.lines = {line("苹果山东一二〇", 300, 1010, 1000)};
    const auto raw = ocrdoc::raw_page_of(page);
    ASSERT_EQ(raw.lines.size(), 3u);
    EXPECT_EQ(raw.lines[0].text(), "苹果");
    EXPECT_EQ(raw.lines[1].text(), "山东一");
    EXPECT_EQ(raw.lines[2].text(), "二〇");
}

// On the page, the characters are shared out by the ink between the rules, not by the widths:
// two characters close to the left of a wide cell, five in the next one.
TEST(LineCutting, SharesTheCharactersOutByTheInkBetweenTheRules) {
    ScannedPage page;
    page.width = 1200;
    page.height = 200;
    page.rules = {down(600, 0, 200)};
    ocrdoc::PixPtr gray(pixCreate(1200, 200, 8));
    pixSetAllArbitrary(gray.get(), 255);
    auto ink = [&](int x) {
        Box* box = boxCreate(x, 80, 40, 40);
        pixClearInRect(gray.get(), box);
        boxDestroy(&box);
    };
    for (int x : {20, 80})
        ink(x);
    for (int x : {620, 680, 740, 800, 860})
        ink(x);
    page.lines = {line("ab cdefg", 10, 70, 910, 60)};
    ocrdoc::cut_lines_at_rules(gray.get(), page);
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[0].text, "ab");
    EXPECT_EQ(page.lines[1].text, "cdefg");
    EXPECT_EQ(page.lines[0].box.left, 20);
    EXPECT_EQ(page.lines[0].box.right, 120);
    EXPECT_EQ(page.lines[1].box.left, 620);
    // Without blanks the count of characters alone decides.
    page.lines = {line("甲乙丙丁戊己庚", 10, 70, 910, 60)};
    ocrdoc::cut_lines_at_rules(gray.get(), page);
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[0].text, "甲乙");
    EXPECT_EQ(page.lines[1].text, "丙丁戊己庚");
}

TEST(ScannedLayout, LeavesOutLinesReadWithTooLittleConfidence) {
    ScannedPage page;
    page.width = 2480;
    page.height = 3508;
    page.lines = {line("kept text of the page", 300, 300, 1500),
                  line(".'", 900, 900, 930, 20, 0.2f),
                  line("noise read as words", 300, 1200, 1500, 42, 0.05f), line("   ", 0, 0, 9)};
    const auto raw = ocrdoc::raw_page_of(page);
    ASSERT_EQ(raw.lines.size(), 1u);
    EXPECT_EQ(raw.lines[0].text(), "kept text of the page");
}

TEST(ScannedLayout, PutsTheTextOfARuledTableIntoItsCells) {
    ScannedPage page;
    page.width = 2480;
    page.height = 3508;
    const int x[] = {300, 760, 1220, 1680}, y[] = {600, 720, 840};
    for (int yy : y)
        page.rules.push_back(across(x[0], x[3], yy));
    for (int xx : x)
        page.rules.push_back(down(xx, y[0], y[2]));
    page.lines = {line("Item", 330, 640, 460), line("Units Price", 790, 640, 1500),
                  line("Pears", 330, 760, 500), line("45", 790, 760, 850),
                  line("2.25", 1250, 760, 1380)};
    const auto pages = ocrdoc::layout_of({page});
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].blocks.size(), 1u);
    const auto& grid = pages[0].blocks[0].grid;
    ASSERT_EQ(pages[0].blocks[0].type, pdf2office::block::kind::table);
    ASSERT_EQ(grid.rows(), 2);
    ASSERT_EQ(grid.cols(), 3);
    std::vector<std::string> texts;
    for (const auto& c : grid.cells)
        texts.push_back(c.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"Item", "Units", "Price", "Pears", "45", "2.25"}));
}

TEST(ScannedLayout, ReadsTheLeftColumnBeforeTheRightOne) {
    ScannedPage page;
    page.width = 2480;
    page.height = 3508;
    page.lines.push_back(line("A Heading Across The Page", 300, 200, 2100, 90));
    // Recognisers often give the rows of two columns side by side: left, right, left, right.
    const char* left[] = {"the first column starts here and", "goes on down the page to its",
                          "own end at the bottom."};
    const char* right[] = {"the second column is read after", "the first one has ended, as",
                           "a reader would read it."};
    for (int i = 0; i < 3; ++i) {
        page.lines.push_back(line(left[i], 300, 500 + 60 * i, 1150));
        page.lines.push_back(line(right[i], 1300, 500 + 60 * i, 2150));
    }
    const auto pages = ocrdoc::layout_of({page});
    EXPECT_EQ(block_texts(pages[0]),
              (std::vector<std::string>{
                  "A Heading Across The Page",
                  "the first column starts here and goes on down the page to its own end at the "
                  "bottom.",
                  "the second column is read after the first one has ended, as a reader would "
                  "read it."}));
    EXPECT_EQ(pages[0].blocks[0].text.kind, pdf2office::paragraph_kind::heading);
}

} // namespace

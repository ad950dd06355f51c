// The layout analysis on generated pages: paragraphs, reading order, headings, lists, tables,
// word spaces and CJK text.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "pdf2office/page_analysis.h"
#include "pdf2office/paragraphs.h"
#include "pdf2office/pdf_reader.h"
#include "pdf_writer.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"

namespace {

using engines_test::page_content;
using pdf2office::block;
using pdf2office::page_layout;
using pdf2office::paragraph_kind;

// Writes the pages to a PDF in a fresh temporary folder, reads each page back and analyses it,
// then classifies paragraphs over the whole vector at once, so classification only runs after
// every page has been analysed.
std::vector<page_layout> layout_of(const std::vector<page_content>& pages) {
    test_support::temp_dir dir;
    const auto pdf = dir.path() / "sample.pdf";
    engines_test::write_pdf(pdf, pages);
    pdf2office::pdf_reader reader;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; a failed open or read is reported but does not stop the function.
    EXPECT_EQ(reader.open(pdf), pdf2office::open_result::ok);
    std::vector<page_layout> out;
    for (int i = 0; i < reader.page_count(); ++i) {
        pdf2office::raw_page raw;
        EXPECT_TRUE(reader.read_page(i, {}, raw));
        out.push_back(pdf2office::analyse_page(std::move(raw)));
    }
    pdf2office::classify_paragraphs(out);
    return out;
}

// One string per block in page order, with every table shown as "<table>", so a single vector
// comparison checks both the paragraph texts and where tables fall among them.
std::vector<std::string> texts_of(const page_layout& page) {
    std::vector<std::string> texts;
    for (const auto& b : page.blocks)
        texts.push_back(b.type == block::kind::paragraph ? b.text.text() : "<table>");
    return texts;
}

// Courier lines of equal length make a justified block: nothing but the gaps ends a paragraph.
TEST(LayoutAnalysis, LinesJoinIntoParagraphsAcrossBreaksAndHyphens) {
    page_content page;
    page.text(72, 100, 10, "The quick brown fox jumps over", "F5")
        .text(72, 112, 10, "a lazy dog and runs to the effi-", "F5")
        .text(72, 124, 10, "cient field, where it rests.", "F5")
        .text(72, 150, 10, "A second paragraph after a gap", "F5")
        .text(72, 162, 10, "that has two lines of its own.", "F5")
        .text(72, 174, 10, "Short line.", "F5")
        .text(72, 186, 10, "Next paragraph after a short", "F5")
        .text(72, 198, 10, "last line.", "F5");
    const auto pages = layout_of({page});
    ASSERT_EQ(pages.size(), 1u);
    // The lines are 12 points apart, so the 26-point gap from 124 to 150 splits the first two
    // paragraphs. "effi-" and "cient" join with neither hyphen nor space. The break after "Short
    // line." shows that a short line ends its paragraph even though the next line is only 12
    // points lower.
    EXPECT_EQ(texts_of(pages[0]),
              (std::vector<std::string>{
                  "The quick brown fox jumps over a lazy dog and runs to the efficient field, "
                  "where it rests.",
                  "A second paragraph after a gap that has two lines of its own. Short line.",
                  "Next paragraph after a short last line."}));
}

// The heading (size 20, y 60) spans both columns. Each column has four rows 12 points apart from y
// 110, the left at x 72 and the right at x 320. The expected order is the heading, then the whole
// left column, then the whole right column.
TEST(LayoutAnalysis, TwoColumnsAreReadColumnByColumnUnderAFullWidthHeading) {
    page_content page;
    page.text(72, 60, 20, "A Heading Across Both Columns", "F2");
    for (int i = 0; i < 4; ++i) {
        page.text(72, 110 + 12.0 * i, 10, i == 3 ? "left end." : "Left column text goes on here",
                  "F5");
        page.text(320, 110 + 12.0 * i, 10, i == 3 ? "right end." : "Right column text on and on",
                  "F5");
    }
    const auto pages = layout_of({page});
    const auto texts = texts_of(pages[0]);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "A Heading Across Both Columns");
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(texts[1].rfind("Left column", 0), 0u) << texts[1];
    // 9 is the length of "left end.", so the left paragraph must end with its own last row rather
    // than with text from the right column.
    EXPECT_EQ(texts[1].substr(texts[1].size() - 9), "left end.");
    EXPECT_EQ(texts[2].rfind("Right column", 0), 0u) << texts[2];
    EXPECT_EQ(pages[0].blocks[0].text.kind, paragraph_kind::heading);
    EXPECT_EQ(pages[0].blocks[0].text.level, 1);
}

// The left column runs on below the right one, and a sentence runs over the column break.
TEST(LayoutAnalysis, UnevenColumnsKeepTheirOrderAndAParagraphRunsOverTheColumnBreak) {
    // Seven left rows (y 110 to 182) against two right rows (y 110, 122). Only two blocks are
    // expected: the heading, and one paragraph in which "ends" at the foot of the left column runs
    // on into "here." at the top of the right one.
    page_content page;
    page.text(72, 60, 20, "Uneven Columns", "F2");
    for (int i = 0; i < 6; ++i)
        page.text(72, 110 + 12.0 * i, 10, "left column text goes on and on", "F5");
    page.text(72, 182, 10, "and the left column ends", "F5");
    page.text(320, 110, 10, "here. Right column starts and", "F5");
    page.text(320, 122, 10, "stops early.", "F5");
    const auto texts = texts_of(layout_of({page})[0]);
    ASSERT_EQ(texts.size(), 2u);
    const std::string end = "on and on and the left column ends here. Right column starts and "
                            "stops early.";
    EXPECT_EQ(texts[1].substr(texts[1].size() - end.size()), end);
}

TEST(LayoutAnalysis, HeadingsByRelativeSizeAndWeightStylesAndLists) {
    page_content page;
    page.text(72, 60, 22, "Main Title", "F2")
        .text(72, 100, 16, "Section Heading", "F1")
        .text(72, 130, 11, "Bold Run-in Heading", "F2")
        .text(72, 150, 11, "Body text in italics.", "F3")
        .text(72, 175, 11, "- first bulleted item")
        .text(72, 190, 11, "- second bulleted item")
        .text(72, 215, 11, "1. first numbered item")
        .text(72, 230, 11, "2. second numbered item")
        .text(72, 255, 11, "Plain body text closes the page.");
    const auto pages = layout_of({page});
    const auto& blocks = pages[0].blocks;
    // Also keeps rows[i] in range in the loop below, since rows has exactly nine entries.
    ASSERT_EQ(blocks.size(), 9u);
    struct expected {
        paragraph_kind kind;
        int level;
        std::string text;
    };
    // In page order, parallel to blocks. List items are expected without their "- " and "1. "
    // markers.
    const expected rows[] = {
        {paragraph_kind::heading, 1, "Main Title"},
        {paragraph_kind::heading, 2, "Section Heading"},
        {paragraph_kind::heading, 3, "Bold Run-in Heading"},
        {paragraph_kind::body, 0, "Body text in italics."},
        {paragraph_kind::bullet_item, 1, "first bulleted item"},
        {paragraph_kind::bullet_item, 1, "second bulleted item"},
        {paragraph_kind::numbered_item, 1, "first numbered item"},
        {paragraph_kind::numbered_item, 2, "second numbered item"},
        {paragraph_kind::body, 0, "Plain body text closes the page."},
    };
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Names the row in any failure message from this iteration.
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(blocks[i].text.kind, rows[i].kind);
        EXPECT_EQ(blocks[i].text.level, rows[i].level);
        EXPECT_EQ(blocks[i].text.text(), rows[i].text);
    }
    // Style flags are checked on each block's first run only.
    EXPECT_TRUE(blocks[0].text.runs[0].bold);
    EXPECT_TRUE(blocks[3].text.runs[0].italic);
    EXPECT_FALSE(blocks[3].text.runs[0].bold);
}

TEST(LayoutAnalysis, RuledTableBecomesAGridWithAMergedHeaderCell) {
    page_content page;
    page.text(72, 260, 11, "Text above the table.");
    pdf2office_test::ruled_table(page, {{{"North", "12", "1,200.50"}, {"South", "7", "35%"}}});
    page.text(72, 400, 11, "Text below the table.");
    const auto pages = layout_of({page});
    EXPECT_EQ(texts_of(pages[0]), (std::vector<std::string>{"Text above the table.", "<table>",
                                                            "Text below the table."}));
    // Block 1 is the table, as the texts_of check above places it.
    const auto& grid = pages[0].blocks[1].grid;
    EXPECT_TRUE(grid.ruled);
    ASSERT_EQ(grid.rows(), 3);
    ASSERT_EQ(grid.cols(), 3);
    // 3 rows by 3 columns give 9 positions. The header cell spanning two columns covers one of
    // them, leaving 8 cells.
    ASSERT_EQ(grid.cells.size(), 8u);
    EXPECT_EQ(grid.cells[0].col_span, 2);
    EXPECT_EQ(grid.cells[0].text(), "Region");
    EXPECT_EQ(grid.cells[1].text(), "Total");
    std::vector<std::string> body;
    // Cells 0 and 1 are the header row, so the body starts at index 2.
    for (size_t i = 2; i < grid.cells.size(); ++i)
        body.push_back(grid.cells[i].text());
    EXPECT_EQ(body, (std::vector<std::string>{"North", "12", "1,200.50", "South", "7", "35%"}));
}

TEST(LayoutAnalysis, AlignedColumnsWithoutRulesBecomeATable) {
    page_content page;
    page.text(72, 100, 11, "Fruit").text(200, 100, 11, "Price").text(330, 100, 11, "Stock");
    page.text(72, 116, 11, "Apple").text(200, 116, 11, "1.20").text(330, 116, 11, "40");
    page.text(72, 132, 11, "Banana").text(200, 132, 11, "0.80").text(330, 132, 11, "125");
    const auto pages = layout_of({page});
    const auto& blocks = pages[0].blocks;
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].type, block::kind::table);
    const auto& grid = blocks[0].grid;
    EXPECT_FALSE(grid.ruled);
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_EQ(grid.cols(), 3);
    // Cells are in row-major order: index 4 is row 1, column 1 (1 × 3 + 1) and index 8 is row 2,
    // column 2 (2 × 3 + 2).
    EXPECT_EQ(grid.cells[4].text(), "1.20");
    EXPECT_EQ(grid.cells[8].text(), "125");
}

// Number of table blocks on the page, whatever their position among the paragraphs.
int tables_in(const page_layout& page) {
    return static_cast<int>(
        std::count_if(page.blocks.begin(), page.blocks.end(),
                      [](const block& b) { return b.type == block::kind::table; }));
}

// Text that lines up in columns without being a table: each case is one page that must give
// no table at all.
TEST(LayoutAnalysis, AlignedTextWithoutEvidenceOfCellsStaysText) {
    // The label names the failing case in the message, since every case runs in one loop.
    struct case_t {
        const char* what;
        page_content page;
    };
    std::vector<case_t> cases;
    {
        page_content code; // a listing set in columns with spaces, in a fixed-pitch font
        code.text(72, 100, 10, "Gnat", "F5")
            .text(160, 100, 10, "& per gram", "F5")
            .text(260, 100, 10, "& 13.65", "F5");
        code.text(72, 112, 10, "Gnu", "F5")
            .text(160, 112, 10, "& stuffed", "F5")
            .text(260, 112, 10, "& 92.50", "F5");
        code.text(72, 124, 10, "Emu", "F5")
            .text(160, 124, 10, "& stuffed", "F5")
            .text(260, 124, 10, "& 33.33", "F5");
        cases.push_back({"code in columns", code});
    }
    {
        page_content headings; // numbered headings over their text
        headings.text(72, 100, 14, "A").text(110, 100, 14, "About the questions");
        headings.text(72, 130, 12, "1").text(110, 130, 12, "What is this site for?");
        headings.text(72, 160, 12, "2").text(110, 160, 12, "Which parts has it?");
        cases.push_back({"numbered headings", headings});
    }
    {
        page_content contents; // a table of contents with dot leaders and page numbers
        contents.text(72, 100, 10, "1")
            .text(100, 100, 10, "Introduction")
            .text(300, 100, 10, ". . . . . . .")
            .text(480, 100, 10, "5");
        contents.text(72, 114, 10, "2")
            .text(100, 114, 10, "Getting started")
            .text(300, 114, 10, ". . . . . . .")
            .text(480, 114, 10, "7");
        contents.text(72, 128, 10, "3")
            .text(100, 128, 10, "Tables")
            .text(300, 128, 10, ". . . . . . .")
            .text(480, 128, 10, "12");
        cases.push_back({"table of contents", contents});
    }
    {
        page_content listing; // a numbered listing beside what it prints
        listing.text(72, 100, 10, "Line one.")
            .text(300, 100, 10, "1")
            .text(320, 100, 10, "\\begin{Verbatim}");
        listing.text(72, 112, 10, "Line two.")
            .text(300, 112, 10, "2")
            .text(320, 112, 10, "Line one.");
        listing.text(72, 124, 10, "Line three.")
            .text(300, 124, 10, "3")
            .text(320, 124, 10, "Line two.");
        cases.push_back({"numbered listing", listing});
    }
    {
        page_content matrix; // a matrix of a formula, its name to the left
        matrix.text(72, 124, 10, "M :");
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix.text(110 + 20 * c, 100 + 12 * r, 10, (r + c) % 3 ? "0" : "1");
        cases.push_back({"matrix", matrix});
    }
    {
        page_content labels; // the labels of a drawing
        labels.text(72, 100, 10, "Partial order").text(220, 100, 10, "Matching graph");
        labels.text(90, 130, 10, "D").text(240, 130, 10, "D").text(330, 130, 10, "E");
        cases.push_back({"labels of a drawing", labels});
    }
    // Each case is laid out on its own one-page PDF, so cases cannot affect each other.
    for (const auto& c : cases)
        EXPECT_EQ(tables_in(layout_of({c.page})[0]), 0) << c.what;
}

// Lines of code among proportional text stay lines, each a preformatted paragraph; a page set
// all in a fixed-pitch font is prose and joins as usual (see the first test).
TEST(LayoutAnalysis, CodeLinesAmongProportionalTextStayLines) {
    page_content page;
    // These two lines use the default font and are expected to join into one paragraph. The three
    // fixed-pitch lines after them each stay a block.
    page.text(72, 100, 10, "The loop below counts down from ten and prints each");
    page.text(72, 112, 10, "number before it stops at zero, as the example shows:");
    page.text(72, 124, 10, "for (int i = 10; i > 0; --i)", "F5");
    page.text(72, 136, 10, "    print(i);", "F5");
    page.text(72, 148, 10, "done();", "F5");
    const auto pages = layout_of({page});
    const auto texts = texts_of(pages[0]);
    // The four leading spaces of "    print(i);" are not expected in its text.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "The loop below counts down from ten and prints each number before it "
                         "stops at zero, as the example shows:",
                         "for (int i = 10; i > 0; --i)", "print(i);", "done();"}));
    // Needed before indexing blocks[3].
    ASSERT_EQ(pages[0].blocks.size(), 4u);
    EXPECT_FALSE(pages[0].blocks[0].text.preformatted);
    EXPECT_TRUE(pages[0].blocks[3].text.preformatted);
}

// Code beside its typeset output, rows at the same heights: the page wrote the listing whole and
// then its output, so each is read whole (never "\begin{lstlisting} The loop ..."). Rows of a
// list written row by row between lines across the page, a fixed-pitch key beside its
// description, stay rows.
TEST(LayoutAnalysis, ListingBesideItsOutputIsReadBlockByBlockAndRowsStayRows) {
    // Joins the block texts with newlines so that find positions show the reading order.
    const auto joined = [](const page_layout& page) {
        std::string all;
        for (const auto& t : texts_of(page))
            all += t + "\n";
        return all;
    };
    page_content page;
    page.text(72, 80, 10, "The example prints the numbers from one to three, one on each line,");
    page.text(72, 92, 10, "and the result is shown at the right of the code that makes it.");
    const char* const code[] = {"\\begin{lstlisting}", "for i := 1 to 3 do", "  writeln(i);",
                                "\\end{lstlisting}"};
    for (int i = 0; i < 4; ++i)
        page.text(72, 120 + 14.0 * i, 10, code[i], "F5");
    const char* const output[] = {"The loop counts from one", "up to three and stops."};
    for (int i = 0; i < 2; ++i)
        page.text(320, 134 + 14.0 * i, 10, output[i]);
    page.text(72, 190, 10, "After the example the text goes on across the whole width again.");
    const auto listing = joined(layout_of({page})[0]);
    const auto end = listing.find("\\end{lstlisting}");
    ASSERT_NE(end, std::string::npos) << listing;
    // Each of these checks compares find positions in the joined text.
    EXPECT_LT(end, listing.find("The loop counts")) << listing;
    EXPECT_LT(listing.find("writeln(i);"), listing.find("The loop counts")) << listing;
    EXPECT_LT(listing.find("three and stops."), listing.find("After the example")) << listing;

    page_content keys;
    keys.text(72, 100, 10, "The keys below set the styles; each takes the commands of a style.");
    keys.text(72, 170, 10, "Each style may end with a command that reads one argument at most.");
    const char* const key[] = {"basicstyle", "keywordstyle", "commentstyle"};
    const char* const meaning[] = {"the style of the whole listing", "the style of keywords",
                                   "the style of comments"};
    for (int i = 0; i < 3; ++i)
        keys.text(72, 120 + 14.0 * i, 10, key[i], "F5").text(320, 120 + 14.0 * i, 10, meaning[i]);
    const auto rows = joined(layout_of({keys})[0]);
    // If the analysis makes the key list a table, the row-order check does not apply and the test
    // ends here; either outcome passes.
    if (rows.find("<table>") != std::string::npos)
        return;
    // Checks pairs (0, 1) and (1, 2): each description must come before the next row's key, which
    // means the text is read row by row.
    for (int i = 0; i + 1 < 3; ++i)
        EXPECT_LT(rows.find(meaning[i]), rows.find(key[i + 1])) << rows;
}

// A table of contents beside a column of prose: each entry (number, title, dot leaders, page)
// is one paragraph, and the prose on the same baselines stays apart.
TEST(LayoutAnalysis, ContentsEntriesStayWholeBesideAnotherColumn) {
    page_content page;
    const std::string dots = ". . . . . . . . . . . . . . . . . . . .";
    page.text(72, 100, 10, "1").text(100, 100, 10, "Introduction").text(160, 100, 10, dots);
    page.text(272, 100, 10, "5").text(320, 100, 10, "Prose of the other column");
    page.text(72, 114, 10, "2").text(100, 114, 10, "Tables").text(160, 114, 10, dots);
    page.text(272, 114, 10, "17").text(320, 114, 10, "goes on here.");
    const auto texts = texts_of(layout_of({page})[0]);
    // Within an entry, the number, title, leaders and page number are expected joined by single
    // spaces.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"1 Introduction " + dots + " 5", "2 Tables " + dots + " 17",
                                        "Prose of the other column goes on here."}));
}

// A cell too long for its column, between rows of a two-column list, keeps the list one table.
TEST(LayoutAnalysis, ARowSpanningTheColumnsKeepsTheTableWhole) {
    page_content page;
    const char* left[] = {"ACM", "ACSL", "Algol", "Assembler", "bash", "C++", "CIL"};
    const char* right[] = {"ACMscript", "Ada", "Ant", "Awk", "Basic", "Caml", "Clean"};
    for (int r = 0; r < 7; ++r) {
        // Rows 0 to 3 stand at y 100 to 142. Rows 4 to 6 are pushed 14 points further down, to
        // 170, 184 and 198, leaving the row at 156 free for the long line.
        const double top = 100 + 14 * r + (r >= 4 ? 14 : 0);
        page.text(72, top, 10, left[r]).text(250, top, 10, right[r]);
    }
    page.text(72, 156, 10, "C (ANSI, Handel, Objective, Sharp)");
    const auto pages = layout_of({page});
    ASSERT_EQ(tables_in(pages[0]), 1);
    const auto& grid = pages[0].blocks[0].grid;
    // 7 list rows plus the long line give 8 rows. Counting from 0, the long line is row 4,
    // spanning both columns.
    EXPECT_EQ(grid.rows(), 8);
    EXPECT_EQ(grid.cols(), 2);
    const auto spanning = std::find_if(grid.cells.begin(), grid.cells.end(),
                                       [](const auto& cell) { return cell.col_span == 2; });
    ASSERT_NE(spanning, grid.cells.end());
    EXPECT_EQ(spanning->text(), "C (ANSI, Handel, Objective, Sharp)");
    EXPECT_EQ(spanning->row, 4);
}

TEST(LayoutAnalysis, WordSpacesComeFromGapsNotFromLetterSpacing) {
    page_content page;
    // The extra argument letter-spaces the glyphs; the words must still come out with single
    // spaces and no extra spaces between letters.
    page.text(72, 100, 12, "Letter spaced words", "F1", 2.5);
    // In a TJ array, a negative number moves the next glyph right by that many thousandths of the
    // font size. At 12 points, -400 gives a 4.8-point gap, which makes a space. The 30 and -60
    // (0.72 points) make none, hence "apartstillone".
    page.raw("BT /F1 12 Tf 0 Tc 72 700 Td [(Kerned) -400 (apart) 30 (still) -60 (one)] TJ ET");
    const auto texts = texts_of(layout_of({page})[0]);
    EXPECT_EQ(texts, (std::vector<std::string>{"Letter spaced words", "Kerned apartstillone"}));
}

TEST(LayoutAnalysis, CentredAndRightAlignedLinesAndTurnedTextKeepTheirPlace) {
    page_content page;
    page.text(72, 100, 10, "A body line that spans the whole column width here", "F5");
    // At 6 points per Courier character, the body line's 50 characters run from x 72 to 372,
    // centred on 222. "Centred line" is 12 characters (72 points) from 186 to 258, also centred on
    // 222.
    page.text(186, 130, 10, "Centred line", "F5");
    // "Right aligned." is 14 characters (84 points) from 288 to 372, ending at the body lines'
    // right edge.
    page.text(288, 160, 10, "Right aligned.", "F5");
    page.text(72, 190, 10, "A body line that spans the whole column width here", "F5");
    // The text matrix 0 1 -1 0 turns the line a quarter turn; it must still appear as a block of
    // its own.
    page.raw("BT /F1 12 Tf 0 1 -1 0 560 300 Tm (Turned label) Tj ET");
    const auto pages = layout_of({page});
    const auto texts = texts_of(pages[0]);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(pages[0].blocks[1].text.align, pdf2office::alignment::center);
    EXPECT_EQ(pages[0].blocks[2].text.align, pdf2office::alignment::right);
    EXPECT_EQ(pages[0].blocks[0].text.align, pdf2office::alignment::left);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Turned label"), texts.end());
}

// A turned line keeps its angle and the level box it turns about: the box around the glyphs
// has the same centre, and its sides swap at a quarter turn.
TEST(LayoutAnalysis, TurnedLinesCarryTheirAngleAndLevelBox) {
    page_content page;
    page.text(72, 100, 10, "Level line", "F5");
    page.raw("BT /F5 10 Tf 0 1 -1 0 560 300 Tm (Up the margin) Tj ET");
    // 0.866 and 0.5 are cos 30° and sin 30°, so this line is turned 30 degrees.
    page.raw("BT /F5 10 Tf 0.866 0.5 -0.5 0.866 300 500 Tm (Thirty degrees) Tj ET");
    const auto lines = layout_of({page})[0].lines;
    ASSERT_EQ(lines.size(), 3u);
    // Keyed by text so each line is found whatever the order of lines; the size check after it
    // makes sure all three texts are distinct.
    std::map<std::string, const pdf2office::text_line*> by_text;
    for (const auto& l : lines)
        by_text[l.text()] = &l;
    ASSERT_EQ(by_text.size(), 3u);
    const auto& level = *by_text.at("Level line");
    EXPECT_FALSE(level.turned());
    EXPECT_EQ(level.angle, 0);
    const auto& up = *by_text.at("Up the margin");
    ASSERT_TRUE(up.turned());
    EXPECT_NEAR(up.angle, -90, 0.1);
    // At a quarter turn, the upright box's sides are the area's sides swapped.
    EXPECT_NEAR(up.upright.width(), up.area.height(), 0.5);
    EXPECT_NEAR(up.upright.height(), up.area.width(), 0.5);
    EXPECT_NEAR(up.upright.width(), 13 * 6, 1); // 13 Courier characters of 6 points
    const auto& slanted = *by_text.at("Thirty degrees");
    ASSERT_TRUE(slanted.turned());
    EXPECT_NEAR(slanted.angle, -30, 0.1);
    // "Thirty degrees" is 14 characters, so 84 points wide when level.
    EXPECT_NEAR(slanted.upright.width(), 14 * 6, 1);
    for (const auto* l : {&up, &slanted}) {
        EXPECT_NEAR(l->upright.cx(), l->area.cx(), 0.5) << l->text();
        EXPECT_NEAR(l->upright.cy(), l->area.cy(), 0.5) << l->text();
        // The upright box keeps the height of one 10-point line. The area around a 30-degree line
        // is far taller: about 84 × 0.5 + 10 × 0.866 ≈ 51 points.
        EXPECT_LT(l->upright.height(), 15) << l->text();
    }
}

TEST(LayoutAnalysis, ChineseLinesJoinWithoutSpaces) {
    page_content page;
    page.cjk(72, 100, 12, u"中文段落的第一行文字");
    page.cjk(72, 116, 12, u"继续到第二行。");
    const auto texts = texts_of(layout_of({page})[0]);
    // The lines are 16 points apart at 12 points; the expected text joins them with no space
    // between the two lines.
    EXPECT_EQ(texts, (std::vector<std::string>{"中文段落的第一行文字继续到第二行。"}));
}

} // namespace

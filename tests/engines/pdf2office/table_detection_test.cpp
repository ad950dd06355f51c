// Table detection on the kinds of tables real documentation sets, and on what only looks like a
// table: tables ruled between their columns only, rows whose cells span columns, formal tables
// side by side with wrapped cells, marks beside option names in the margin, framed code, code
// beside the table it typesets, and a long table continued over a page end.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf2office/aligned_tables.h"
#include "pdf2office/continued_tables.h"
#include "pdf2office/pdf_reader.h"
#include "pdf2office/ruled_tables.h"
#include "pdf_writer.h"
#include "support/temp_dir.h"

namespace {

using engines_test::page_content;
using pdf2office::table_cells_text;

struct found {
    std::vector<table_cells_text> tables;
    std::vector<pdf2office::text_line> rest; // the lines no table took
};

// The page's tables as the page analysis finds them: ruled ones first, then the rest.
found tables_on(const page_content& page) {
    test_support::temp_dir dir;
    const auto pdf = dir.path() / "tables.pdf";
    engines_test::write_pdf(pdf, {page});
    pdf2office::pdf_reader reader;
    EXPECT_EQ(reader.open(pdf), pdf2office::open_result::ok);
    pdf2office::raw_page raw;
    EXPECT_TRUE(reader.read_page(0, {}, raw));
    found out;
    out.rest = raw.lines;
    out.tables = pdf2office::take_ruled_tables(raw.rules, out.rest);
    for (auto& t : pdf2office::take_aligned_tables(out.rest, raw.width, raw.rules, raw.panels))
        out.tables.push_back(std::move(t));
    return out;
}

// The text of the cell at (row, col), its lines joined by " / "; "-" when no cell starts there.
std::string cell(const table_cells_text& t, int row, int col) {
    for (size_t i = 0; i < t.grid.cells.size(); ++i)
        if (t.grid.cells[i].row == row && t.grid.cells[i].col == col) {
            std::string text;
            for (const auto& l : t.cell_lines[i])
                text += (text.empty() ? "" : " / ") + l.text();
            return text;
        }
    return "-";
}

int col_span(const table_cells_text& t, int row, int col) {
    for (const auto& c : t.grid.cells)
        if (c.row == row && c.col == col)
            return c.col_span;
    return 0;
}

// A table with horizontal rules across it and a vertical rule between its two columns only (as
// longtable's example sets it), under a heading row that no vertical rule crosses: one ruled
// table, the heading a cell over both columns.
TEST(TableDetection, TableRuledBetweenItsColumnsOnlyIsOneTableWithItsHeadingRow) {
    page_content page;
    for (double y : {100.0, 118.0, 136.0, 154.0, 172.0})
        page.hline(100, 400, y);
    page.vline(250, 118, 172);
    page.text(190, 104, 10, "Settings");
    const char* rows[3][2] = {{"Name", "Value"}, {"width", "12 pt"}, {"height", "30 pt"}};
    for (int r = 0; r < 3; ++r)
        page.text(110, 122 + 18 * r, 10, rows[r][0]).text(260, 122 + 18 * r, 10, rows[r][1]);
    const auto f = tables_on(page);
    ASSERT_EQ(f.tables.size(), 1u);
    const auto& t = f.tables.front();
    EXPECT_TRUE(t.grid.ruled);
    ASSERT_EQ(t.grid.rows(), 4);
    ASSERT_EQ(t.grid.cols(), 2);
    EXPECT_EQ(cell(t, 0, 0), "Settings");
    EXPECT_EQ(col_span(t, 0, 0), 2);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(t, r + 1, 0), rows[r][0]);
        EXPECT_EQ(cell(t, r + 1, 1), rows[r][1]);
    }
}

// Each row draws its own vertical rules between its cells (a cell spanning columns has none
// inside it): one table whose rows end where the vertical rules end, the wide cell over all.
TEST(TableDetection, VerticalRulesEndingBetweenRowsMakeRowsOfOneTable) {
    page_content page;
    page.hline(100, 160, 100).hline(100, 400, 148);
    page.vline(100, 100, 148);
    page.vline(130, 100, 112).vline(160, 100, 112);                      // row 1: three cells
    page.vline(400, 112, 124);                                           // row 2: one wide cell
    page.vline(250, 124, 136).vline(400, 124, 136);                      // row 3: two cells
    page.vline(130, 136, 148).vline(250, 136, 148).vline(400, 136, 148); // row 4: three
    page.text(105, 102, 8, "1").text(135, 102, 8, "2").text(165, 102, 8, "3");
    page.text(105, 114, 8, "wide cell over all columns");
    page.text(105, 126, 8, "over two").text(255, 126, 8, "3");
    page.text(105, 138, 8, "one").text(135, 138, 8, "two").text(255, 138, 8, "three");
    const auto f = tables_on(page);
    ASSERT_EQ(f.tables.size(), 1u);
    const auto& t = f.tables.front();
    ASSERT_EQ(t.grid.rows(), 4);
    EXPECT_EQ(cell(t, 1, 0), "wide cell over all columns");
    EXPECT_EQ(col_span(t, 1, 0), t.grid.cols());
    EXPECT_EQ(cell(t, 3, 0), "one");
    EXPECT_EQ(cell(t, 0, 0), "1");
    EXPECT_TRUE(f.rest.empty());
}

// Two formal tables side by side, each between rules of its own width, with cells wider than a
// third of the page and a cell wrapped onto a second line: two tables, the wrapped line in its
// cell.
TEST(TableDetection, FormalTablesSideBySideKeepWideAndWrappedCells) {
    page_content page;
    page.text(40, 80, 10, "The keys and what they do, then the defaults beside them.");
    for (double y : {100.0, 116.0, 168.0}) {
        page.hline(40, 330, y);
        page.hline(350, 560, y);
    }
    page.text(45, 104, 9, "Key").text(100, 104, 9, "Meaning");
    page.text(45, 120, 9, "numbering").text(100, 120, 9, "sets whether headings of this level get");
    page.text(100, 132, 9, "a number");
    page.text(45, 144, 9, "format").text(100, 144, 9, "the commands that set the heading's look");
    page.text(45, 156, 9, "indent").text(100, 156, 9, "the heading's indent from the margin");
    page.text(355, 104, 9, "Key").text(450, 104, 9, "Default");
    const char* defaults[3][2] = {
        {"numbering", "true"}, {"format", "\\bfseries"}, {"indent", "0pt"}};
    for (int r = 0; r < 3; ++r)
        page.text(355, 120 + 12 * r, 9, defaults[r][0]).text(450, 120 + 12 * r, 9, defaults[r][1]);
    const auto f = tables_on(page);
    ASSERT_EQ(f.tables.size(), 2u);
    const auto& left =
        f.tables[0].grid.area.x0 < f.tables[1].grid.area.x0 ? f.tables[0] : f.tables[1];
    const auto& right = &left == &f.tables[0] ? f.tables[1] : f.tables[0];
    ASSERT_EQ(left.grid.rows(), 4);
    ASSERT_EQ(left.grid.cols(), 2);
    EXPECT_EQ(cell(left, 1, 1), "sets whether headings of this level get / a number");
    EXPECT_EQ(cell(left, 2, 0), "format");
    ASSERT_EQ(right.grid.rows(), 4);
    EXPECT_EQ(cell(right, 2, 1), "\\bfseries");
    ASSERT_EQ(f.rest.size(), 1u);
}

// What lines up like a table and is none: option names in the margin, each with a star beside
// it, between short rules; code set between two rules of a frame, one of its lines in two
// pieces; a label beside a list of numbers between two rules; code in a frame under its title.
TEST(TableDetection, MarginMarksFramedCodeAndALabelledListAreNoTables) {
    page_content page;
    page.hline(20, 125, 96).hline(20, 125, 150);
    const char* options[] = {"part/numbering", "chapter/numbering", "section/numbering",
                             "subsection/numbering"};
    for (int i = 0; i < 4; ++i)
        page.text(20, 100 + 11 * i, 8, options[i]).text(118, 100 + 11 * i, 8, "*");
    page.text(140, 100, 10, "Whether the headings of each level are numbered: true or false.");
    page.hline(140, 500, 200).hline(140, 500, 250);
    page.text(150, 204, 10, "begin");
    page.text(160, 216, 10, "{ do").text(260, 216, 10, "nothing }");
    page.text(150, 228, 10, "end;");
    page.hline(72, 540, 300).hline(72, 540, 330);
    page.text(80, 304, 10, "New").text(140, 304, 10, "17 18 35 68 78 83 85");
    page.text(80, 316, 10, "Revised").text(140, 316, 10, "3 12 14 20 39 40 44 53");
    page.rect(140, 400, 300, 60).hline(140, 440, 414);
    page.text(270, 403, 9, "Example 19");
    page.text(150, 420, 9, "\\ctexset{", "F5").text(160, 432, 9, "part = { indent = 3em },", "F5");
    page.text(150, 444, 9, "}", "F5");
    EXPECT_TRUE(tables_on(page).tables.empty());
}

// Code set beside the ruled table it typesets: the table alone, the code left as text.
TEST(TableDetection, CodeBesideItsTypesetTableStaysOutOfTheTable) {
    page_content page;
    const char* code[] = {"\\begin{tabular}{|l|c|}", "one&two\\\\", "three&four", "\\end{tabular}"};
    for (int i = 0; i < 4; ++i)
        page.text(72, 200 + 11 * i, 9, code[i], "F5");
    for (double x : {400.0, 440.0, 490.0})
        page.vline(x, 209, 233);
    page.text(405, 211, 10, "one").text(455, 211, 10, "two");
    page.text(405, 223, 10, "three").text(455, 223, 10, "four");
    const auto f = tables_on(page);
    ASSERT_EQ(f.tables.size(), 1u);
    const auto& t = f.tables.front();
    ASSERT_EQ(t.grid.cols(), 2);
    EXPECT_EQ(cell(t, 0, 0), "one");
    EXPECT_EQ(cell(t, 1, 1), "four");
    EXPECT_EQ(f.rest.size(), 4u);
}

// A grey panel behind an area, given from the top left as the drawing calls are.
std::string panel(double x, double top, double w, double h) {
    return "0.8 g " + std::to_string(x) + " " + std::to_string(842 - top - h) + " " +
           std::to_string(w) + " " + std::to_string(h) + " re f 0 g\n";
}

// Two rows of two short cells, each cell on a shaded panel of its own: a coloured table, though
// two rows of two cells without rules pass for none. The same words on one shaded box are a
// note. A numbered heading just under a table does not spoil its columns.
TEST(TableDetection, CellsOnPanelsOfTheirOwnAreATableAndAHeadingUnderItStaysOut) {
    for (bool own_panels : {true, false}) {
        page_content page;
        if (own_panels) {
            for (double top : {208.0, 220.0})
                page.raw(panel(300, top, 40, 12)).raw(panel(345, top, 40, 12));
        } else {
            page.raw(panel(295, 205, 100, 30));
        }
        page.text(302, 211, 10, "one").text(350, 211, 10, "two");
        page.text(302, 223, 10, "three").text(350, 223, 10, "four");
        page.text(290, 245, 12, "4").text(305, 245, 12, "The next section");
        const auto f = tables_on(page);
        ASSERT_EQ(f.tables.size(), own_panels ? 1u : 0u);
        if (own_panels) {
            EXPECT_EQ(f.tables.front().grid.rows(), 2);
            EXPECT_EQ(cell(f.tables.front(), 1, 1), "four");
        }
    }
}

// A coloured table: a heading over two columns and a cell wrapped onto a second line, every
// cell on its own shading. One table holds all of it.
TEST(TableDetection, ColouredTableWithAHeadingOverColumnsAndAWrappedCellIsOneTable) {
    page_content page;
    page.text(100, 150, 10, "The colours of the cells, in a table of three columns.");
    page.raw(panel(100, 180, 200, 14)).raw(panel(300, 180, 100, 14));
    page.text(150, 182, 10, "First two columns").text(320, 182, 10, "Third");
    const double tops[] = {194, 206, 230};
    const double heights[] = {12, 24, 12};
    const char* cells[3][3] = {
        {"Name", "Value", "1.5"}, {"Some long", "bbb", "2.5"}, {"aaa", "ccc", "3.5"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            page.raw(panel(100 + 100 * c, tops[r], 100, heights[r]));
            page.text(104 + 100 * c, tops[r] + 1, 10, cells[r][c]);
        }
    page.text(104, 219, 10, "text");
    const auto f = tables_on(page);
    ASSERT_EQ(f.tables.size(), 1u);
    ASSERT_EQ(f.rest.size(), 1u);
    EXPECT_EQ(f.rest.front().text(), "The colours of the cells, in a table of three columns.");
    EXPECT_EQ(f.tables.front().grid.cols(), 3);
}

pdf2office::block caption(const std::string& text) {
    pdf2office::block b;
    b.text.runs.push_back({});
    b.text.runs.back().text = text;
    b.text.line_count = 1;
    return b;
}

// A ruled table of two columns and the given rows, the middle edge at mid, first is the text of
// its first cell.
pdf2office::block ruled_part(int rows, double mid, const std::string& first) {
    pdf2office::block b;
    b.type = pdf2office::block::kind::table;
    b.grid.ruled = true;
    b.grid.col_edges = {100, mid, 300};
    for (int r = 0; r <= rows; ++r)
        b.grid.row_edges.push_back(100 + 12.0 * r);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 2; ++c)
            b.grid.cells.push_back({r, c, 1, 1, {}});
    b.grid.cells.front().paragraphs.push_back(caption(first).text);
    return b;
}

// A long ruled table over a page end, its caption repeated over the second part and the text
// gap between its columns moved: one table. Another paragraph over the second part keeps the
// parts apart.
TEST(TableDetection, TableContinuedUnderARepeatedCaptionJoinsThePartBefore) {
    for (bool repeated : {true, false}) {
        std::vector<pdf2office::page_layout> pages(2);
        pages[0].blocks = {caption("Table 1: A long table"), ruled_part(30, 200, "Name")};
        pages[1].blocks = {caption(repeated ? "Table 1: (continued)" : "Options in detail"),
                           ruled_part(10, 232, "width")};
        pdf2office::join_continued_tables(pages);
        if (repeated) {
            EXPECT_TRUE(pages[1].blocks.empty());
            EXPECT_TRUE(pages[1].continues);
            EXPECT_EQ(pages[0].blocks.back().grid.rows(), 40);
        } else {
            EXPECT_EQ(pages[1].blocks.size(), 2u);
            EXPECT_FALSE(pages[1].continues);
        }
    }
}

} // namespace

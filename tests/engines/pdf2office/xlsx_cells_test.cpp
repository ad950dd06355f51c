// Tables in the Excel output, measured as a reader would: each cell of the source table holds its
// text at its row and column of the sheet (the table found by its first cell), and a cell that
// spans columns or rows of the grid is one merged range. Footnotes stay in the sheet.
#include <cmath>
#include <map>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "pdf2office/cell_value.h"
#include "pdf2office/office_writers.h"
#include "pdf2office/pdf2office.h"
#include "pdf_writer.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"

namespace {

using engines_test::page_content;
using grid_text = std::vector<std::vector<std::string>>;

struct sheet_cells {
    std::map<std::pair<int, int>, std::string> values; // (row, col) from 0: text, or a number
    std::set<std::string> merges;                      // "A1:B1"
};

std::string unescaped(std::string s) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, from.size(), to);
    }
    return s;
}

sheet_cells read_sheet(const std::filesystem::path& xlsx) {
    std::vector<std::string> strings;
    const auto shared = pdf2office_test::zip_member(xlsx, "xl/sharedStrings.xml");
    const std::regex item("<si>(.*?)</si>"), text("<t[^>]*>([^<]*)</t>");
    for (std::sregex_iterator i(shared.begin(), shared.end(), item), end; i != end; ++i) {
        const std::string body = (*i)[1];
        std::string joined;
        for (std::sregex_iterator t(body.begin(), body.end(), text); t != end; ++t)
            joined += (*t)[1];
        strings.push_back(unescaped(joined));
    }
    sheet_cells out;
    const auto sheet = pdf2office_test::zip_member(xlsx, "xl/worksheets/sheet1.xml");
    const std::regex cell("<c r=\"([A-Z]+)([0-9]+)\"([^>]*?)(?:/>|>(.*?)</c>)");
    const std::regex value("<v>([^<]*)</v>");
    for (std::sregex_iterator c(sheet.begin(), sheet.end(), cell), end; c != end; ++c) {
        std::smatch v;
        const std::string body = (*c)[4];
        if (!std::regex_search(body, v, value))
            continue;
        int col = 0;
        for (char letter : std::string((*c)[1]))
            col = col * 26 + (letter - 'A' + 1);
        const bool shared_string = std::string((*c)[3]).find("t=\"s\"") != std::string::npos;
        out.values[{std::stoi((*c)[2]) - 1, col - 1}] =
            shared_string ? strings.at(std::stoul(v[1])) : std::string(v[1]);
    }
    const std::regex merge("<mergeCell ref=\"([A-Z0-9:]+)\"/>");
    for (std::sregex_iterator m(sheet.begin(), sheet.end(), merge), end; m != end; ++m)
        out.merges.insert((*m)[1]);
    return out;
}

// A source cell's text against a sheet value: numbers (and dates) by what they parse to.
bool same_value(const std::string& source, const std::string& sheet) {
    const auto v = pdf2office::parse_cell(source);
    if (v.type == pdf2office::cell_value::kind::number ||
        v.type == pdf2office::cell_value::kind::percent) {
        char* end = nullptr;
        const double number = std::strtod(sheet.c_str(), &end);
        return end != sheet.c_str() && std::fabs(number - v.number) < 1e-9;
    }
    return source == sheet;
}

// Source cells in place, the table anchored where its first cell's text is; a report of the
// misplaced ones in missing.
int cells_in_place(const sheet_cells& sheet, const grid_text& truth, std::string& missing) {
    std::pair<int, int> anchor{-1, -1};
    for (const auto& [at, text] : sheet.values)
        if (same_value(truth[0][0], text)) {
            anchor = at;
            break;
        }
    int right = 0;
    for (size_t r = 0; r < truth.size(); ++r)
        for (size_t c = 0; c < truth[r].size(); ++c) {
            const auto found = sheet.values.find(
                {anchor.first + static_cast<int>(r), anchor.second + static_cast<int>(c)});
            const std::string got = found == sheet.values.end() ? "" : found->second;
            if (anchor.first >= 0 &&
                (truth[r][c].empty() ? got.empty() : same_value(truth[r][c], got)))
                ++right;
            else
                missing += " [" + truth[r][c] + "] at " + std::to_string(r) + "," +
                           std::to_string(c) + " has [" + got + "];";
        }
    return right;
}

struct table_case {
    const char* what;
    page_content page;
    grid_text truth;
    std::set<std::string> merges; // with the table's first cell at A1
};

// The tableau of the LaTeX manual as booktabs' documentation prints it: double outer rules, no
// rule between the second and third column, and partial rules that leave "gnats" and the
// second "stuffed" over two rows each.
table_case tableau() {
    page_content page;
    const double tops[] = {184.9, 196.9, 209.3, 221.2, 233.6};
    const std::vector<std::vector<std::pair<double, std::string>>> rows = {
        {{269.7, "gnats"}, {322.6, "gram"}, {363.7, "$13.65"}},
        {{322.6, "each"}, {378.6, ".01"}},
        {{269.7, "gnu"}, {322.6, "stuffed"}, {368.7, "92.50"}},
        {{269.7, "emu"}, {368.7, "33.33"}},
        {{269.7, "armadillo"}, {322.6, "frozen"}, {373.7, "8.99"}}};
    for (size_t r = 0; r < rows.size(); ++r)
        for (const auto& [x, text] : rows[r])
            page.text(x, tops[r], 10, text);
    for (double x : {261.75, 263.75, 316.65, 397.35, 399.35})
        page.vline(x, 183.85, 244.85);
    for (double y : {183.85, 208.15, 232.45, 244.85})
        page.hline(261.7, 399.3, y);
    page.hline(316.7, 399.3, 196.25);
    page.hline(261.7, 316.7, 220.55).hline(357.7, 399.3, 220.55);
    return {"tableau",
            page,
            {{"gnats", "gram", "$13.65"},
             {"", "each", ".01"},
             {"gnu", "stuffed", "92.50"},
             {"emu", "", "33.33"},
             {"armadillo", "frozen", "8.99"}},
            {"A1:A2", "B3:B4"}};
}

// A formal table: rules above, under the headings and below only, and "Item" over the first two
// columns with a short rule under it.
table_case formal_table() {
    page_content page;
    page.text(72, 280, 10, "The table as it should be laid out:");
    page.text(297.4, 313.3, 10, "Item");
    page.text(252.8, 330.1, 10, "Animal").text(306, 330.1, 10, "Description");
    page.text(372, 330.1, 10, "Price ($)");
    const std::vector<std::vector<std::string>> body = {{"Gnat", "per gram", "13.65"},
                                                        {"", "each", "0.01"},
                                                        {"Gnu", "stuffed", "92.50"},
                                                        {"Emu", "stuffed", "33.33"},
                                                        {"Armadillo", "frozen", "8.99"}};
    for (size_t r = 0; r < body.size(); ++r) {
        const double top = 347.1 + 12 * static_cast<double>(r);
        if (!body[r][0].empty())
            page.text(252.8, top, 10, body[r][0]);
        page.text(306, top, 10, body[r][1]);
        page.text(body[r][2].size() == 5 ? 384.2 : 389.8, top, 10, body[r][2]);
    }
    page.hline(252.8, 412, 309.3).hline(252.8, 362, 328);
    page.hline(252.8, 412, 343.15).hline(252.8, 412, 408.05);
    page.text(72, 430, 10, "Text after the table goes on here.");
    grid_text truth = {{"Item", "", ""}, {"Animal", "Description", "Price ($)"}};
    truth.insert(truth.end(), body.begin(), body.end());
    return {"formal table", page, truth, {"A1:B1"}};
}

// A ruled header whose cells span rows and columns: "Name" and "Total" over two rows, "Scores"
// over two columns.
table_case two_level_header() {
    page_content page;
    for (double y : {300.0, 340.0, 360.0})
        page.hline(72, 472, y);
    page.hline(172, 372, 320);
    for (double x : {72.0, 172.0, 372.0, 472.0})
        page.vline(x, 300, 360);
    page.vline(272, 320, 360);
    page.text(80, 315, 10, "Name").text(240, 305, 10, "Scores").text(380, 315, 10, "Total");
    page.text(180, 325, 10, "Spring").text(280, 325, 10, "Autumn");
    page.text(80, 345, 10, "Lee").text(180, 345, 10, "7").text(280, 345, 10, "9");
    page.text(380, 345, 10, "16");
    return {
        "two-level ruled header",
        page,
        {{"Name", "Scores", "", "Total"}, {"", "Spring", "Autumn", ""}, {"Lee", "7", "9", "16"}},
        {"A1:A2", "B1:C1", "D1:D2"}};
}

// Two-row tables: a heading row and one row of data.
table_case two_rows_formal() {
    page_content page;
    page.text(72, 260, 10, "The options:");
    page.hline(72, 330, 296).hline(72, 330, 314).hline(72, 330, 332);
    page.text(72, 300, 10, "Option").text(180, 300, 10, "Meaning");
    page.text(72, 318, 10, "draft").text(180, 318, 10, "Leaves the pictures out");
    return {"two rows between rules",
            page,
            {{"Option", "Meaning"}, {"draft", "Leaves the pictures out"}},
            {}};
}

table_case two_rows_ruled() {
    page_content page;
    for (double y : {300.0, 318.0, 336.0})
        page.hline(72, 372, y);
    for (double x : {72.0, 172.0, 272.0, 372.0})
        page.vline(x, 300, 336);
    page.text(80, 304, 10, "Name", "F2").text(180, 304, 10, "Age", "F2");
    page.text(280, 304, 10, "City", "F2");
    page.text(80, 322, 10, "Alice").text(180, 322, 10, "42").text(280, 322, 10, "Paris");
    return {"two ruled rows", page, {{"Name", "Age", "City"}, {"Alice", "42", "Paris"}}, {}};
}

// Headings in bold over one row of data, each column's cells starting at the same place.
table_case two_rows_aligned() {
    page_content page;
    page.text(72, 260, 10, "Installed here:");
    page.text(72, 290, 10, "Package", "F2").text(200, 290, 10, "Version", "F2");
    page.text(72, 304, 10, "libzip").text(200, 304, 10, "1.9.2");
    return {"two aligned rows", page, {{"Package", "Version"}, {"libzip", "1.9.2"}}, {}};
}

// Rules around the columns and under the headings only: the rows come from the rows of text.
table_case ruled_columns() {
    page_content page;
    page.hline(72, 372, 300).hline(72, 372, 318).hline(72, 372, 372);
    for (double x : {72.0, 172.0, 272.0, 372.0})
        page.vline(x, 300, 372);
    page.text(80, 304, 10, "Name", "F2").text(180, 304, 10, "Age", "F2");
    page.text(280, 304, 10, "City", "F2");
    const char* body[3][3] = {
        {"Alice", "42", "Paris"}, {"Bob", "", "Rome"}, {"Carol", "29", "Oslo"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (*body[r][c])
                page.text(80 + 100 * c, 322 + 16 * r, 10, body[r][c]);
    return {"ruled columns",
            page,
            {{"Name", "Age", "City"},
             {"Alice", "42", "Paris"},
             {"Bob", "", "Rome"},
             {"Carol", "29", "Oslo"}},
            {}};
}

// A ruled row whose last cell runs over two lines stays one row.
table_case wrapped_cell() {
    page_content page;
    for (double y : {300.0, 318.0, 350.0})
        page.hline(72, 372, y);
    for (double x : {72.0, 172.0, 372.0})
        page.vline(x, 300, 350);
    page.text(80, 304, 10, "Option", "F2").text(180, 304, 10, "Meaning", "F2");
    page.text(80, 322, 10, "draft").text(180, 322, 10, "Leaves the pictures");
    page.text(180, 334, 10, "out for speed");
    return {"wrapped cell",
            page,
            {{"Option", "Meaning"}, {"draft", "Leaves the pictures out for speed"}},
            {}};
}

std::string cell_name(int row, int col) {
    return std::string(1, static_cast<char>('A' + col)) + std::to_string(row + 1);
}

// Merged ranges of the sheet moved so that anchor is A1.
std::set<std::string> merges_from(const sheet_cells& sheet, const std::string& source_first) {
    std::pair<int, int> anchor{0, 0};
    for (const auto& [at, text] : sheet.values)
        if (same_value(source_first, text)) {
            anchor = at;
            break;
        }
    std::set<std::string> out;
    const std::regex ref("([A-Z])([0-9]+):([A-Z])([0-9]+)");
    for (const auto& m : sheet.merges) {
        std::smatch p;
        if (!std::regex_match(m, p, ref))
            continue;
        out.insert(
            cell_name(std::stoi(p[2]) - 1 - anchor.first, p[1].str()[0] - 'A' - anchor.second) +
            ":" +
            cell_name(std::stoi(p[4]) - 1 - anchor.first, p[3].str()[0] - 'A' - anchor.second));
    }
    return out;
}

TEST(ExcelTables, EverySourceCellLandsInItsRowAndColumn) {
    const std::vector<table_case> cases = {tableau(),         formal_table(),   two_level_header(),
                                           two_rows_formal(), two_rows_ruled(), two_rows_aligned(),
                                           ruled_columns(),   wrapped_cell()};
    test_support::temp_dir dir;
    for (const auto& c : cases) {
        const auto pdf = dir.path() / "table.pdf";
        const auto xlsx = dir.path() / "table.xlsx";
        engines_test::write_pdf(pdf, {c.page});
        std::string message;
        ASSERT_EQ(pdf2office::convert_pdf_to_office(pdf, xlsx, pdf2office::office_format::xlsx,
                                                    true, {}, message),
                  pdf2office::kConverted)
            << message;
        const auto sheet = read_sheet(xlsx);
        std::string missing;
        size_t total = 0;
        for (const auto& row : c.truth)
            total += row.size();
        EXPECT_EQ(cells_in_place(sheet, c.truth, missing), static_cast<int>(total))
            << c.what << ":" << missing;
        EXPECT_EQ(merges_from(sheet, c.truth[0][0]), c.merges) << c.what;
    }
}

// Two rows of two pieces with nothing to say they are a table stay lines of text, one a row.
TEST(ExcelTables, TwoPlainRowsOfTwoPiecesStayText) {
    page_content page;
    page.text(72, 290, 10, "Alice").text(200, 290, 10, "Paris");
    page.text(72, 304, 10, "Bob").text(200, 304, 10, "Rome");
    test_support::temp_dir dir;
    engines_test::write_pdf(dir.path() / "plain.pdf", {page});
    std::string message;
    ASSERT_EQ(pdf2office::convert_pdf_to_office(dir.path() / "plain.pdf", dir.path() / "plain.xlsx",
                                                pdf2office::office_format::xlsx, true, {}, message),
              pdf2office::kConverted);
    for (const auto& [at, text] : read_sheet(dir.path() / "plain.xlsx").values)
        EXPECT_EQ(at.second, 0) << text;
}

// A footnote that the page analysis took out of the page's text (Word gets it as a footnote) is
// still text of the sheet: a row under the page's body, before the next page.
TEST(ExcelTables, FootnotesAreRowsUnderThePageText) {
    const auto paragraph_of = [](const std::string& text) {
        pdf2office::paragraph p;
        p.runs.push_back({text, "Helvetica", 10});
        return p;
    };
    std::vector<pdf2office::page_layout> pages(2);
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].number = static_cast<int>(i + 1);
        pdf2office::block body;
        body.text = paragraph_of("Body of page " + std::to_string(i + 1));
        pages[i].blocks.push_back(body);
    }
    pages[0].notes.push_back(paragraph_of("1 The note that explains it."));
    test_support::temp_dir dir;
    std::string error;
    ASSERT_TRUE(pdf2office::write_xlsx(pages, true, dir.path() / "notes.xlsx", error)) << error;
    std::vector<std::string> column;
    for (const auto& [at, text] : read_sheet(dir.path() / "notes.xlsx").values)
        column.push_back(text);
    EXPECT_EQ(column, (std::vector<std::string>{"Body of page 1", "1 The note that explains it.",
                                                "Body of page 2"}));
}

} // namespace

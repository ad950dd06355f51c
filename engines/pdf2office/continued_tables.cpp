/*
 * Merges a table continued across a page break into the table that ends the previous page. It
 * first checks that the column layouts agree and skips a repeated one-line caption and a repeated
 * header row. It then renumbers the continued part's rows to follow the earlier part's and appends
 * its row edges, shifted to carry on from the earlier part. Finally it removes the continued
 * blocks from the later page.
 */
#include "pdf2office/continued_tables.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace pdf2office {
namespace {

constexpr double kSameEdge = 6; // points

bool same_columns(const table& upper, const table& lower) {
    if (upper.cols() != lower.cols() || upper.ruled != lower.ruled || upper.cols() < 1)
        return false;
    const auto near = [&](size_t c) {
        return std::fabs(upper.col_edges[c] - lower.col_edges[c]) < kSameEdge;
    };
    const size_t last = upper.col_edges.size() - 1;
    if (upper.ruled)
        return near(0) && near(last);
    for (size_t c = 0; c <= last; ++c)
        if (!near(c))
            return false;
    return true;
}

std::string first_words(const std::string& text, int count) {
    std::istringstream in(text);
    std::string word, out;
    for (int i = 0; i < count && in >> word; ++i)
        out += word + " ";
    return out;
}

// The one-line paragraph over a continued table that repeats the start of the caption over the
// table's first part ("Table 1: (continued)" under "Table 1: A long table").
bool repeated_caption(const std::vector<block>& before, const std::vector<block>& after) {
    if (after.size() < 2 || after[0].type != block::kind::paragraph ||
        after[1].type != block::kind::table || after[0].text.line_count > 1 || before.size() < 2)
        return false;
    const auto& caption = before[before.size() - 2];
    if (caption.type != block::kind::paragraph)
        return false;
    const auto words = first_words(after[0].text.text(), 2);
    // Exactly two words are required: "Table 1: (continued)" and "Table 1: A long table" both give
    // "Table 1: ", while a lone "Table" gives one space and fails.
    return words.size() > 2 && words == first_words(caption.text.text(), 2) &&
           std::count(words.begin(), words.end(), ' ') == 2;
}

std::string row_text(const table& t, int row) {
    std::string text;
    for (const auto& cell : t.cells)
        if (cell.row == row)
            text += cell.text() + "\t";
    return text;
}

} // namespace

void join_continued_tables(std::vector<page_layout>& pages) {
    // Pairs are taken from the last page backwards so that a table spanning three pages joins
    // fully. The third page's part first joins the second page's table, and that table, when it is
    // also the second page's first block, then carries those rows on into the first page.
    for (size_t i = pages.size(); i-- > 1;) {
        auto& before = pages[i - 1].blocks;
        auto& after = pages[i].blocks;
        if (before.empty() || after.empty() || before.back().type != block::kind::table)
            continue;
        const bool caption = repeated_caption(before, after);
        const auto at = after.begin() + (caption ? 1 : 0);
        if (at->type != block::kind::table)
            continue;
        auto& upper = before.back().grid;
        auto& lower = at->grid;
        if (!same_columns(upper, lower))
            continue;
        const bool repeated_head = lower.rows() > 1 && row_text(upper, 0) == row_text(lower, 0);
        const int skip = repeated_head ? 1 : 0;
        if (repeated_head)
            upper.header_rows = std::max(upper.header_rows, 1);
        // Lower rows land after the upper ones: with 5 upper rows and a repeated header, lower row
        // 1 becomes row 5.
        const int offset = upper.rows() - skip;
        for (auto& cell : lower.cells) {
            if (cell.row < skip)
                continue;
            cell.row += offset;
            upper.cells.push_back(std::move(cell));
        }
        // The shift maps the lower part's top edge (below any dropped header) onto the upper
        // part's last edge. For example, if the upper part ends at 700, the lower edges are 72, 90
        // and 110, and one row is skipped, the shift is 610 and one new edge is added at 720.
        const double shift = upper.row_edges.back() - lower.row_edges[static_cast<size_t>(skip)];
        for (size_t r = static_cast<size_t>(skip) + 1; r < lower.row_edges.size(); ++r)
            upper.row_edges.push_back(lower.row_edges[r] + shift);
        after.erase(after.begin(), at + 1);
        pages[i].continues = true;
    }
}

} // namespace pdf2office

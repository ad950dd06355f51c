#include "pdf2office/aligned_tables.h"

#include <algorithm>
#include <cmath>

#include "pdf2office/text_rules.h"

namespace pdf2office {
namespace {

constexpr double kRowGap = 2.2;    // line heights: a wider gap ends the table
constexpr double kWideShare = 0.3; // a piece wider than this share of the page is body text
constexpr size_t kFewestRows = 2;
constexpr size_t kLongestCell = 20; // characters: the usual cell of a two-column table is shorter

struct row {
    std::vector<size_t> pieces; // indices into the page's lines, left to right
    double y0 = 0, y1 = 0, baseline = 0, size = 0;
};

std::vector<row> rows_of(const std::vector<text_line>& lines) {
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return lines[a].baseline != lines[b].baseline ? lines[a].baseline < lines[b].baseline
                                                      : lines[a].area.x0 < lines[b].area.x0;
    });
    std::vector<row> rows;
    for (size_t i : order) {
        const auto& l = lines[i];
        if (!rows.empty() && std::fabs(rows.back().baseline - l.baseline) < 0.4 * l.size) {
            auto& r = rows.back();
            r.pieces.push_back(i);
            r.y0 = std::min(r.y0, l.area.y0);
            r.y1 = std::max(r.y1, l.area.y1);
            continue;
        }
        rows.push_back({{i}, l.area.y0, l.area.y1, l.baseline, l.size});
    }
    for (auto& r : rows)
        std::sort(r.pieces.begin(), r.pieces.end(),
                  [&](size_t a, size_t b) { return lines[a].area.x0 < lines[b].area.x0; });
    return rows;
}

struct span {
    double x0, x1;
};

// Columns as the union of overlapping x ranges; empty when a row puts two pieces in one column.
std::vector<span> columns_of(const std::vector<text_line>& lines, const std::vector<row>& rows,
                             size_t first, size_t last) {
    std::vector<span> spans;
    for (size_t r = first; r <= last; ++r)
        for (size_t i : rows[r].pieces)
            spans.push_back({lines[i].area.x0, lines[i].area.x1});
    std::sort(spans.begin(), spans.end(), [](const span& a, const span& b) { return a.x0 < b.x0; });
    std::vector<span> columns;
    for (const auto& s : spans) {
        if (!columns.empty() && s.x0 < columns.back().x1)
            columns.back().x1 = std::max(columns.back().x1, s.x1);
        else
            columns.push_back(s);
    }
    for (size_t r = first; r <= last; ++r) {
        std::vector<int> used(columns.size(), 0);
        for (size_t i : rows[r].pieces)
            for (size_t c = 0; c < columns.size(); ++c)
                if (lines[i].area.cx() >= columns[c].x0 && lines[i].area.cx() <= columns[c].x1 &&
                    ++used[c] > 1)
                    return {};
    }
    return columns;
}

bool table_row(const std::vector<text_line>& lines, const row& r, double page_width) {
    if (r.pieces.size() < 2)
        return false;
    for (size_t i : r.pieces)
        if (lines[i].area.width() > kWideShare * page_width)
            return false;
    return true;
}

// Two columns of running text side by side look like a two-column table; their pieces are
// long, a table's cells mostly short.
bool prose(const std::vector<text_line>& lines, const std::vector<row>& rows, size_t first,
           size_t last) {
    std::vector<size_t> lengths;
    for (size_t r = first; r <= last; ++r)
        for (size_t i : rows[r].pieces)
            lengths.push_back(char_count(lines[i].text()));
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    return lengths[lengths.size() / 2] > kLongestCell;
}

table_cells_text make_table(std::vector<text_line>& lines, const std::vector<row>& rows,
                            size_t first, size_t last, const std::vector<span>& columns,
                            std::vector<bool>& taken) {
    table_cells_text result;
    table& grid = result.grid;
    grid.col_edges.push_back(columns.front().x0);
    for (size_t c = 1; c < columns.size(); ++c)
        grid.col_edges.push_back((columns[c - 1].x1 + columns[c].x0) / 2);
    grid.col_edges.push_back(columns.back().x1);
    grid.row_edges.push_back(rows[first].y0);
    for (size_t r = first + 1; r <= last; ++r)
        grid.row_edges.push_back((rows[r - 1].y1 + rows[r].y0) / 2);
    grid.row_edges.push_back(rows[last].y1);
    grid.area = {grid.col_edges.front(), grid.row_edges.front(), grid.col_edges.back(),
                 grid.row_edges.back()};
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 0; c < grid.cols(); ++c)
            grid.cells.push_back({r, c, 1, 1, {}});
    result.cell_lines.resize(grid.cells.size());
    for (size_t r = first; r <= last; ++r) {
        for (size_t i : rows[r].pieces) {
            const int col = std::max(0, slot_of(grid.col_edges, lines[i].area.cx()));
            const auto cell =
                (r - first) * static_cast<size_t>(grid.cols()) + static_cast<size_t>(col);
            result.cell_lines[cell].push_back(lines[i]);
            taken[i] = true;
        }
    }
    return result;
}

} // namespace

std::vector<table_cells_text> take_aligned_tables(std::vector<text_line>& lines,
                                                  double page_width) {
    const auto rows = rows_of(lines);
    std::vector<bool> taken(lines.size(), false);
    std::vector<table_cells_text> tables;
    size_t r = 0;
    while (r < rows.size()) {
        if (!table_row(lines, rows[r], page_width)) {
            ++r;
            continue;
        }
        size_t last = r;
        while (last + 1 < rows.size() && table_row(lines, rows[last + 1], page_width) &&
               rows[last + 1].y0 - rows[last].y1 < kRowGap * rows[last].size)
            ++last;
        const auto columns =
            last + 1 - r >= kFewestRows ? columns_of(lines, rows, r, last) : std::vector<span>{};
        if (columns.size() > 2 || (columns.size() == 2 && !prose(lines, rows, r, last)))
            tables.push_back(make_table(lines, rows, r, last, columns, taken));
        r = last + 1;
    }
    std::vector<text_line> rest;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!taken[i])
            rest.push_back(std::move(lines[i]));
    lines = std::move(rest);
    return tables;
}

} // namespace pdf2office

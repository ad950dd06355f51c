#include "pdf2office/aligned_tables.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "pdf2office/text_rules.h"

namespace pdf2office {
namespace {

constexpr double kRowGap = 2.2;    // line heights: a wider gap ends the table
constexpr double kWideShare = 0.3; // a piece wider than this share of the page is body text
constexpr size_t kFewestRows = 2;
constexpr size_t kLongestCell = 20;  // characters: the usual cell of a two-column table is shorter
constexpr double kMatrixShare = 0.9; // cells of one character: a matrix in a formula or figure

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
                             size_t first, size_t last, const std::vector<bool>& skip) {
    std::vector<span> spans;
    for (size_t r = first; r <= last; ++r)
        if (!skip[r])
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
        if (skip[r])
            continue;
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
           size_t last, const std::vector<bool>& skip) {
    std::vector<size_t> lengths;
    for (size_t r = first; r <= last; ++r)
        if (!skip[r])
            for (size_t i : rows[r].pieces)
                lengths.push_back(char_count(lines[i].text()));
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    return lengths[lengths.size() / 2] > kLongestCell;
}

// A heading or list number ("3", "12.4", "A", "G.1", "(2)"): the label of what follows it.
bool is_numbering(std::string_view text) {
    if (text.empty() || text.size() > 8)
        return false;
    if (text.size() == 1 && std::isupper(static_cast<unsigned char>(text[0])))
        return true;
    size_t digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c))
            ++digits;
        else if (!(c == '.' || c == ')' || c == '(' || (i == 0 && std::isupper(c))))
            return false;
    }
    return digits > 0;
}

// The pieces of a candidate by column; an empty text where a row leaves a column empty.
std::vector<std::vector<std::string>> grid_text(const std::vector<text_line>& lines,
                                                const std::vector<row>& rows, size_t first,
                                                size_t last, const std::vector<span>& columns,
                                                const std::vector<bool>& skip) {
    std::vector<std::vector<std::string>> cols(columns.size());
    for (size_t r = first; r <= last; ++r) {
        if (skip[r])
            continue;
        for (auto& c : cols)
            c.emplace_back();
        for (size_t i : rows[r].pieces)
            for (size_t c = 0; c < columns.size(); ++c)
                if (lines[i].area.cx() >= columns[c].x0 && lines[i].area.cx() <= columns[c].x1)
                    cols[c].back() = lines[i].text();
    }
    return cols;
}

// Every filled cell of the column a number, each one more than the one above: line numbers.
bool line_numbers(const std::vector<std::string>& column) {
    long last = -1;
    int count = 0;
    for (const auto& text : column) {
        if (text.empty())
            continue;
        if (text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return false;
        const long n = std::stol(text);
        if (last >= 0 && n != last + 1)
            return false;
        last = n;
        ++count;
    }
    return count >= 2;
}

// Aligned text is a table only with evidence of cells: code set in columns, numbered headings,
// tables of contents, numbered listings and matrices of single figures line up as well.
bool table_evidence(const std::vector<text_line>& lines, const std::vector<row>& rows, size_t first,
                    size_t last, const std::vector<span>& columns, const std::vector<bool>& skip) {
    size_t pieces = 0, fixed = 0, single = 0;
    for (size_t r = first; r <= last; ++r)
        if (!skip[r])
            for (size_t i : rows[r].pieces) {
                ++pieces;
                fixed += lines[i].monospace() ? 1 : 0;
                const auto text = lines[i].text();
                single += char_count(text) == 1 ? 1 : 0;
                if (has_leader(text))
                    return false;
            }
    if (fixed * 2 > pieces)
        return false;
    if (static_cast<double>(single) >= kMatrixShare * static_cast<double>(pieces))
        return false;
    const auto cols = grid_text(lines, rows, first, last, columns, skip);
    const auto figures = std::count_if(cols.begin(), cols.end(), [](const auto& c) {
        return std::all_of(c.begin(), c.end(), [](const std::string& t) {
            return t.empty() || (t.size() == 1 && std::isalnum(static_cast<unsigned char>(t[0])));
        });
    });
    if (static_cast<size_t>(figures) * 2 >= cols.size())
        return false; // a matrix, its name and notes beside it
    if (columns.size() == 2 && cols[0].size() < 3)
        return false;
    // A two-row grid with a row of single letters ("D", "D′"): the labels of a drawing.
    if (cols[0].size() < 3)
        for (size_t r = 0; r < cols[0].size(); ++r)
            if (std::all_of(cols.begin(), cols.end(), [r](const auto& c) {
                    return char_count(c[r]) <= 2 &&
                           std::none_of(c[r].begin(), c[r].end(), [](char ch) {
                               return std::isdigit(static_cast<unsigned char>(ch));
                           });
                }))
                return false;
    if (columns.size() <= 3 && std::all_of(cols[0].begin(), cols[0].end(), [](const auto& t) {
            return t.empty() || is_numbering(t);
        }))
        return false;
    return std::none_of(cols.begin(), cols.end(), line_numbers);
}

table_cells_text make_table(std::vector<text_line>& lines, const std::vector<row>& rows,
                            size_t first, size_t last, const std::vector<span>& columns,
                            const std::vector<bool>& spanning, std::vector<bool>& taken) {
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
    for (size_t r = first; r <= last; ++r) {
        const int at = static_cast<int>(r - first);
        if (spanning[r]) {
            // A cell too long for its column runs over the whole row.
            grid.cells.push_back({at, 0, 1, grid.cols(), {}});
            result.cell_lines.emplace_back();
            for (size_t i : rows[r].pieces) {
                result.cell_lines.back().push_back(lines[i]);
                taken[i] = true;
            }
            continue;
        }
        const size_t row_start = grid.cells.size();
        for (int c = 0; c < grid.cols(); ++c)
            grid.cells.push_back({at, c, 1, 1, {}});
        result.cell_lines.resize(grid.cells.size());
        for (size_t i : rows[r].pieces) {
            const int col = std::max(0, slot_of(grid.col_edges, lines[i].area.cx()));
            result.cell_lines[row_start + static_cast<size_t>(col)].push_back(lines[i]);
            taken[i] = true;
        }
    }
    return result;
}

// One piece that starts at the table's left edge and stays inside it, between two table rows:
// a cell that outgrew its column.
bool spanning_row(const std::vector<text_line>& lines, const std::vector<row>& rows, size_t r,
                  double left, double right) {
    if (rows[r].pieces.size() != 1)
        return false;
    const auto& piece = lines[rows[r].pieces.front()];
    const double em = std::max(1.0, piece.size);
    return std::fabs(piece.area.x0 - left) < em && piece.area.x1 < right + em;
}

} // namespace

std::vector<table_cells_text> take_aligned_tables(std::vector<text_line>& lines,
                                                  double page_width) {
    const auto rows = rows_of(lines);
    std::vector<bool> taken(lines.size(), false);
    std::vector<bool> spanning(rows.size(), false);
    std::vector<table_cells_text> tables;
    size_t r = 0;
    while (r < rows.size()) {
        if (!table_row(lines, rows[r], page_width)) {
            ++r;
            continue;
        }
        const auto near = [&](size_t a, size_t b) {
            return rows[b].y0 - rows[a].y1 < kRowGap * rows[a].size;
        };
        const auto is_row = [&](size_t k) {
            return k < rows.size() && table_row(lines, rows[k], page_width);
        };
        double left = HUGE_VAL, right = -HUGE_VAL;
        size_t last = r;
        for (;;) {
            for (size_t i : rows[last].pieces) {
                left = std::min(left, lines[i].area.x0);
                right = std::max(right, lines[i].area.x1);
            }
            if (is_row(last + 1) && near(last, last + 1)) {
                ++last;
            } else if (is_row(last + 2) && near(last, last + 1) && near(last + 1, last + 2) &&
                       spanning_row(lines, rows, last + 1, left, right)) {
                spanning[last + 1] = true;
                last += 2;
            } else {
                break;
            }
        }
        const auto columns = last + 1 - r >= kFewestRows
                                 ? columns_of(lines, rows, r, last, spanning)
                                 : std::vector<span>{};
        if ((columns.size() > 2 ||
             (columns.size() == 2 && !prose(lines, rows, r, last, spanning))) &&
            table_evidence(lines, rows, r, last, columns, spanning))
            tables.push_back(make_table(lines, rows, r, last, columns, spanning, taken));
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

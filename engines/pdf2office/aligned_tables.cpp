#include "pdf2office/aligned_tables.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <iterator>
#include <string_view>
#include <tuple>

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

// Rows of the lines that left out leaves out (empty: none left out).
std::vector<row> rows_of(const std::vector<text_line>& lines,
                         const std::vector<bool>& left_out = {}) {
    std::vector<size_t> order;
    for (size_t i = 0; i < lines.size(); ++i)
        if (left_out.empty() || !left_out[i])
            order.push_back(i);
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

// The union of overlapping x ranges, left to right.
std::vector<span> merged(std::vector<span> spans) {
    std::sort(spans.begin(), spans.end(), [](const span& a, const span& b) { return a.x0 < b.x0; });
    std::vector<span> out;
    for (const auto& s : spans) {
        if (!out.empty() && s.x0 < out.back().x1)
            out.back().x1 = std::max(out.back().x1, s.x1);
        else
            out.push_back(s);
    }
    return out;
}

// Columns as the union of overlapping x ranges; empty when a row puts two pieces in one column.
std::vector<span> columns_of(const std::vector<text_line>& lines, const std::vector<row>& rows,
                             size_t first, size_t last, const std::vector<bool>& skip) {
    std::vector<span> spans;
    for (size_t r = first; r <= last; ++r)
        if (!skip[r])
            for (size_t i : rows[r].pieces)
                spans.push_back({lines[i].area.x0, lines[i].area.x1});
    std::vector<span> columns = merged(std::move(spans));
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

// Code set beside what it typesets: runs of monospaced lines one under the other, some with
// nothing beside them. Their lines are no table's cells, so the typeset table beside them is
// found on its own. A table with a column of commands has a cell beside each command.
std::vector<bool> code_beside(const std::vector<text_line>& lines) {
    std::vector<size_t> code;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].monospace())
            code.push_back(i);
    std::sort(code.begin(), code.end(),
              [&](size_t a, size_t b) { return lines[a].area.y0 < lines[b].area.y0; });
    const auto alone = [&](size_t i) {
        return std::none_of(lines.begin(), lines.end(), [&](const text_line& o) {
            return &o != &lines[i] && std::fabs(o.baseline - lines[i].baseline) < 0.4 * o.size;
        });
    };
    std::vector<bool> out(lines.size(), false);
    std::vector<size_t> run;
    const auto close_run = [&] {
        if (run.size() >= 3 && std::any_of(run.begin(), run.end(), alone))
            for (size_t i : run)
                out[i] = true;
        run.clear();
    };
    for (size_t i : code) {
        if (!run.empty()) {
            const auto& above = lines[run.back()];
            const auto& l = lines[i];
            const bool under = l.area.y0 - above.area.y1 < l.size &&
                               std::fabs(l.area.x0 - above.area.x0) < 8 * l.size;
            if (!under)
                close_run();
        }
        run.push_back(i);
    }
    close_run();
    return out;
}

// Vertical rules between every two neighbouring columns, down most of the rows: a ruled table,
// however few its rows.
bool ruled_columns(const std::vector<span>& columns, double y0, double y1,
                   const std::vector<rule_segment>& vrules) {
    for (size_t c = 0; c + 1 < columns.size(); ++c) {
        const double gap0 = columns[c].x1 - 1, gap1 = columns[c + 1].x0 + 1;
        double length = 0;
        for (const auto& v : vrules)
            if (v.area.cx() >= gap0 && v.area.cx() <= gap1)
                length += std::max(0.0, std::min(v.area.y1, y1) - std::max(v.area.y0, y0));
        if (length < 0.6 * (y1 - y0))
            return false;
    }
    return !columns.empty();
}

// Nearly every cell on a shaded panel, the cells on several panels (a panel behind each column,
// row or cell): a coloured table. Text on one panel is a shaded box, a listing or a note.
bool on_panels(const std::vector<text_line>& lines, const std::vector<row>& rows, size_t first,
               size_t last, const std::vector<bool>& skip, const std::vector<box>& panels) {
    if (panels.empty())
        return false;
    size_t pieces = 0, shaded = 0;
    std::vector<size_t> used;
    for (size_t r = first; r <= last; ++r) {
        if (skip[r])
            continue;
        for (size_t i : rows[r].pieces) {
            ++pieces;
            const auto& a = lines[i].area;
            for (size_t p = 0; p < panels.size(); ++p) {
                const auto& b = panels[p];
                if (a.cx() > b.x0 && a.cx() < b.x1 && a.cy() > b.y0 && a.cy() < b.y1) {
                    ++shaded;
                    if (std::find(used.begin(), used.end(), p) == used.end())
                        used.push_back(p);
                    break;
                }
            }
        }
    }
    return used.size() >= 2 && shaded * 10 >= pieces * 9;
}

// Every piece of the row on a shaded panel.
bool shaded_row(const std::vector<text_line>& lines, const row& r, const std::vector<box>& panels) {
    return std::all_of(r.pieces.begin(), r.pieces.end(), [&](size_t i) {
        const auto& a = lines[i].area;
        return std::any_of(panels.begin(), panels.end(), [&](const box& b) {
            return a.cx() > b.x0 && a.cx() < b.x1 && a.cy() > b.y0 && a.cy() < b.y1;
        });
    });
}

// Every piece of the row between left and right, give or take an em.
bool inside_row(const std::vector<text_line>& lines, const row& r, double left, double right) {
    return std::all_of(r.pieces.begin(), r.pieces.end(), [&](size_t i) {
        const double em = std::max(1.0, lines[i].size);
        return lines[i].area.x0 > left - em && lines[i].area.x1 < right + em;
    });
}

// The rows from first to last with a piece over two pieces of another row: headings over
// several columns.
std::vector<size_t> heading_rows(const std::vector<text_line>& lines, const std::vector<row>& rows,
                                 size_t first, size_t last) {
    std::vector<size_t> heads;
    for (size_t k = first; k <= last; ++k) {
        const bool over = std::any_of(rows[k].pieces.begin(), rows[k].pieces.end(), [&](size_t i) {
            for (size_t o = first; o <= last; ++o) {
                if (o == k)
                    continue;
                const auto under =
                    std::count_if(rows[o].pieces.begin(), rows[o].pieces.end(), [&](size_t j) {
                        return lines[j].area.x1 > lines[i].area.x0 &&
                               lines[j].area.x0 < lines[i].area.x1;
                    });
                if (under >= 2)
                    return true;
            }
            return false;
        });
        if (over)
            heads.push_back(k);
    }
    return heads;
}

// Rules between the columns or shading behind the cells: a table drawn as one.
bool drawn_cells(const std::vector<text_line>& lines, const std::vector<row>& rows, size_t first,
                 size_t last, const std::vector<span>& columns, const std::vector<bool>& skip,
                 const std::vector<rule_segment>& vrules, const std::vector<box>& panels) {
    return ruled_columns(columns, rows[first].y0, rows[last].y1, vrules) ||
           on_panels(lines, rows, first, last, skip, panels);
}

// A column of one mark again and again (a star after each option name in the margin): marks
// beside a list, not cells.
bool marks(const std::vector<std::string>& column) {
    const auto filled =
        std::find_if(column.begin(), column.end(), [](const std::string& t) { return !t.empty(); });
    return filled != column.end() && char_count(*filled) == 1 &&
           !std::isalnum(static_cast<unsigned char>(filled->front())) &&
           std::all_of(column.begin(), column.end(),
                       [&](const std::string& t) { return t.empty() || t == *filled; });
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

bool bold_line(const text_line& l) {
    return std::all_of(l.runs.begin(), l.runs.end(), [](const run& r) {
        return r.bold || r.text.find_first_not_of(' ') == std::string::npos;
    });
}

// Two rows of two cells, the first row bold and the second not, each column's cells starting,
// ending or centred at the same place: column headings over one row of data.
bool bold_heading_pair(const std::vector<text_line>& lines, const row& head, const row& data) {
    if (head.pieces.size() != 2 || data.pieces.size() != 2)
        return false;
    for (size_t c = 0; c < 2; ++c) {
        const auto& h = lines[head.pieces[c]];
        const auto& d = lines[data.pieces[c]];
        if (!bold_line(h) || bold_line(d))
            return false;
        constexpr double kSame = 1.0; // points
        if (std::fabs(h.area.x0 - d.area.x0) > kSame && std::fabs(h.area.x1 - d.area.x1) > kSame &&
            std::fabs(h.area.cx() - d.area.cx()) > kSame)
            return false;
    }
    return true;
}

// Aligned text is a table only with evidence of cells: code set in columns, numbered headings,
// tables of contents, numbered listings and matrices of single figures line up as well.
// Rows between rules that span them (a formal table's top and bottom rules) need less: two
// rows of two columns, short cells or a numbered first column make a table there.
bool table_evidence(const std::vector<text_line>& lines, const std::vector<row>& rows, size_t first,
                    size_t last, const std::vector<span>& columns, const std::vector<bool>& skip,
                    bool between_rules, const std::vector<rule_segment>& vrules,
                    const std::vector<box>& panels) {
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
    if (std::any_of(cols.begin(), cols.end(), marks))
        return false;
    if (between_rules)
        return std::none_of(cols.begin(), cols.end(), line_numbers);
    if (columns.size() == 2 && cols[0].size() < 3 &&
        !bold_heading_pair(lines, rows[first], rows[last]) &&
        !drawn_cells(lines, rows, first, last, columns, skip, vrules, panels))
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

// A rule below a piece of text, clear of its baseline and as wide as it at least: the rule under
// a heading. An underline runs just under the baseline, or under a part of the text.
bool rule_under(const rule_segment& h, const text_line& piece) {
    return h.area.cy() > piece.baseline + 0.3 * piece.size && h.area.x0 <= piece.area.x0 + 1 &&
           h.area.x1 >= piece.area.x1 - 1;
}

// The columns a heading covers: those under its short rule, else those its ends fall in.
std::pair<int, int> heading_columns(const text_line& piece, const table& grid,
                                    const std::vector<rule_segment>& rules) {
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const rule_segment& h) {
        return h.area.cy() < piece.area.y1 + piece.size && rule_under(h, piece);
    });
    const int last = grid.cols() - 1;
    if (rule != rules.end()) {
        int c0 = last + 1, c1 = -1;
        for (int c = 0; c <= last; ++c) {
            const double mid = (grid.col_edges[c] + grid.col_edges[c + 1]) / 2;
            if (mid >= rule->area.x0 && mid <= rule->area.x1) {
                c0 = std::min(c0, c);
                c1 = std::max(c1, c);
            }
        }
        if (c1 >= 0)
            return {c0, c1};
    }
    const double inset = std::min(piece.size / 2, piece.area.width() / 4);
    const int c0 = slot_of(grid.col_edges, piece.area.x0 + inset);
    const int c1 = slot_of(grid.col_edges, piece.area.x1 - inset);
    return {c0 < 0 ? 0 : c0, c1 < 0 ? last : c1};
}

// How a candidate's rows are made into cells: rows that run over the whole table, and heading
// rows above it.
struct row_roles {
    std::vector<bool> spanning;
    std::vector<bool> header;
};

table_cells_text make_table(std::vector<text_line>& lines, const std::vector<row>& rows,
                            size_t first, size_t last, const std::vector<span>& columns,
                            const row_roles& roles, const std::vector<rule_segment>& rules,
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
    for (size_t r = first; r <= last; ++r) {
        const int at = static_cast<int>(r - first);
        if (roles.spanning[r]) {
            // A cell too long for its column runs over the whole row.
            grid.cells.push_back({at, 0, 1, grid.cols(), {}});
            result.cell_lines.emplace_back();
            for (size_t i : rows[r].pieces) {
                result.cell_lines.back().push_back(lines[i]);
                taken[i] = true;
            }
            continue;
        }
        struct placed {
            int c0, c1;
            std::vector<size_t> pieces;
        };
        std::vector<placed> row_cells;
        for (size_t i : rows[r].pieces) {
            std::pair<int, int> cols;
            if (roles.header[r]) {
                cols = heading_columns(lines[i], grid, rules);
            } else {
                const int col = std::max(0, slot_of(grid.col_edges, lines[i].area.cx()));
                cols = {col, col};
            }
            // Pieces are left to right: one reaching into the cell before joins it.
            if (!row_cells.empty() && cols.first <= row_cells.back().c1) {
                row_cells.back().c1 = std::max(row_cells.back().c1, cols.second);
                row_cells.back().pieces.push_back(i);
            } else {
                row_cells.push_back({cols.first, std::max(cols.first, cols.second), {i}});
            }
        }
        int c = 0;
        for (const auto& cell : row_cells) {
            for (; c < cell.c0; ++c) {
                grid.cells.push_back({at, c, 1, 1, {}});
                result.cell_lines.emplace_back();
            }
            grid.cells.push_back({at, cell.c0, 1, cell.c1 - cell.c0 + 1, {}});
            result.cell_lines.emplace_back();
            for (size_t i : cell.pieces) {
                result.cell_lines.back().push_back(lines[i]);
                taken[i] = true;
            }
            c = cell.c1 + 1;
        }
        for (; c < grid.cols(); ++c) {
            grid.cells.push_back({at, c, 1, 1, {}});
            result.cell_lines.emplace_back();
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

// A rule between two rows (y1 of the upper, y0 of the lower), with x ranges given.
bool rule_between(const std::vector<rule_segment>& hrules, double y1, double y0,
                  const std::function<bool(const rule_segment&)>& fits) {
    return std::any_of(hrules.begin(), hrules.end(), [&](const rule_segment& h) {
        return h.area.cy() > y1 - 1 && h.area.cy() < y0 + 1 && fits(h);
    });
}

// A row above a table that heads some of its columns: inside the table's width, with a short
// rule under it that does not run under the whole table.
bool heading_row(const std::vector<text_line>& lines, const row& above, const row& below,
                 double left, double right, const std::vector<rule_segment>& hrules) {
    const double em = std::max(1.0, above.size);
    for (size_t i : above.pieces)
        if (lines[i].area.x0 < left - em || lines[i].area.x1 > right + em)
            return false;
    return rule_between(hrules, above.y1, below.y0, [&](const rule_segment& h) {
        return h.area.width() < 0.9 * (right - left) &&
               std::any_of(above.pieces.begin(), above.pieces.end(),
                           [&](size_t i) { return rule_under(h, lines[i]); });
    });
}

// Rules as wide as the table just above its first row and just below its last. Rules much wider
// than the rows between them part a page's blocks.
bool between_rules(const row& top, const row& bottom, double left, double right,
                   const std::vector<rule_segment>& hrules) {
    const double slack = 0.25 * (right - left) + top.size;
    const auto across = [&](const rule_segment& h) {
        return h.area.x0 <= left + top.size && h.area.x1 >= right - top.size &&
               h.area.x0 >= left - slack && h.area.x1 <= right + slack;
    };
    return rule_between(hrules, top.y0 - 1.5 * top.size, top.y0, across) &&
           rule_between(hrules, bottom.y1, bottom.y1 + 1.5 * bottom.size, across);
}

// A formal table: rules of one length across it above, below and between its parts (booktabs'
// heavier top and bottom rules, lighter rules inside). Between its top and bottom rules, every
// line stays inside the rules' ends; two such tables side by side have rules of their own.
struct formal_region {
    box area;
};

std::vector<formal_region> formal_regions(const std::vector<rule_segment>& hrules,
                                          const std::vector<text_line>& lines) {
    constexpr double kSameEnd = 2.0; // points: rules whose ends are this close are as long
    constexpr double kHeavier = 0.2; // points: a top or bottom rule is this much thicker
    std::vector<std::vector<rule_segment>> sets;
    for (const auto& h : hrules) {
        auto set = std::find_if(sets.begin(), sets.end(), [&](const auto& s) {
            return std::fabs(s.front().area.x0 - h.area.x0) <= kSameEnd &&
                   std::fabs(s.front().area.x1 - h.area.x1) <= kSameEnd;
        });
        if (set == sets.end())
            sets.push_back({h});
        else if (std::none_of(set->begin(), set->end(), [&](const rule_segment& o) {
                     return std::fabs(o.area.cy() - h.area.cy()) < 1.0;
                 }))
            set->push_back(h);
    }
    std::vector<formal_region> regions;
    for (auto& set : sets) {
        if (set.size() < 2)
            continue;
        std::sort(set.begin(), set.end(), [](const rule_segment& a, const rule_segment& b) {
            return a.area.cy() < b.area.cy();
        });
        const double x0 = set.front().area.x0, x1 = set.front().area.x1;
        // Lines between two of the rules that reach past their ends: body text, not a table.
        const auto inside = [&](double y0, double y1) {
            bool any = false;
            for (const auto& l : lines) {
                if (l.area.cy() <= y0 || l.area.cy() >= y1)
                    continue;
                if (l.area.x1 <= x0 || l.area.x0 >= x1)
                    continue; // beside the rules: another column of the page
                if (l.area.x0 < x0 - kSameEnd || l.area.x1 > x1 + kSameEnd)
                    return false;
                any = true;
            }
            return any;
        };
        double thin = HUGE_VAL, thick = 0;
        for (const auto& r : set) {
            thin = std::min(thin, r.area.height());
            thick = std::max(thick, r.area.height());
        }
        std::vector<std::pair<double, double>> spans;
        if (thick - thin >= kHeavier) {
            // Heavy rules pair up, top and bottom; the lighter ones between them are inside.
            double top = -1;
            for (const auto& r : set) {
                if (r.area.height() < thick - kHeavier / 2)
                    continue;
                if (top < 0) {
                    top = r.area.cy();
                } else {
                    spans.emplace_back(top, r.area.cy());
                    top = -1;
                }
            }
        } else {
            // Rules of one weight: neighbouring bands with their text inside make one table.
            for (size_t i = 0; i + 1 < set.size(); ++i) {
                const double y0 = set[i].area.cy(), y1 = set[i + 1].area.cy();
                if (!inside(y0, y1))
                    continue;
                if (!spans.empty() && std::fabs(spans.back().second - y0) < 1.0)
                    spans.back().second = y1;
                else
                    spans.emplace_back(y0, y1);
            }
        }
        for (const auto& [y0, y1] : spans)
            if (inside(y0, y1))
                regions.push_back({{x0, y0, x1, y1}});
    }
    return regions;
}

// Pieces of one row closer than half an em are one cell (a cell's text in two fonts).
std::vector<std::vector<size_t>> cell_groups(const std::vector<text_line>& lines, const row& r) {
    std::vector<std::vector<size_t>> groups;
    for (size_t i : r.pieces) {
        if (!groups.empty() &&
            lines[i].area.x0 - lines[groups.back().back()].area.x1 < 0.5 * lines[i].size)
            groups.back().push_back(i);
        else
            groups.push_back({i});
    }
    return groups;
}

span group_span(const std::vector<text_line>& lines, const std::vector<size_t>& g) {
    span s{HUGE_VAL, -HUGE_VAL};
    for (size_t i : g) {
        s.x0 = std::min(s.x0, lines[i].area.x0);
        s.x1 = std::max(s.x1, lines[i].area.x1);
    }
    return s;
}

// The table of a formal region: columns from the rows of several cells, a row of one cell that
// reaches over several columns as a cell across them, and a single line below a row that has a
// cell in its column as that cell's next line (a wrapped cell). Empty without the evidence of a
// table: two columns and two rows, not code, a table of contents or line numbers.
table_cells_text formal_table(const std::vector<text_line>& lines,
                              const std::vector<size_t>& inside, const box& area,
                              const std::vector<rule_segment>& hrules) {
    std::vector<text_line> own;
    for (size_t i : inside)
        own.push_back(lines[i]);
    const auto rows = rows_of(own);
    std::vector<std::vector<std::vector<size_t>>> groups;
    for (const auto& r : rows)
        groups.push_back(cell_groups(own, r));
    std::vector<span> spans;
    for (const auto& g : groups)
        if (g.size() >= 2)
            for (const auto& cell : g)
                spans.push_back(group_span(own, cell));
    std::vector<span> columns = merged(std::move(spans));
    table_cells_text result;
    if (columns.size() < 2)
        return result;
    size_t fixed = 0, pieces = 0;
    for (const auto& l : own) {
        ++pieces;
        fixed += l.monospace() ? 1 : 0;
        if (has_leader(l.text()))
            return result;
    }
    if (fixed * 2 > pieces)
        return result;
    const auto column_of = [&](double x) {
        for (size_t c = 0; c < columns.size(); ++c)
            if (x <
                columns[c].x1 +
                    (c + 1 < columns.size() ? (columns[c + 1].x0 - columns[c].x1) / 2 : HUGE_VAL))
                return static_cast<int>(c);
        return static_cast<int>(columns.size()) - 1;
    };
    table& grid = result.grid;
    grid.col_edges.push_back(area.x0);
    for (size_t c = 1; c < columns.size(); ++c)
        grid.col_edges.push_back((columns[c - 1].x1 + columns[c].x0) / 2);
    grid.col_edges.push_back(area.x1);
    grid.row_edges.push_back(area.y0);
    struct cell_text {
        int c0, c1;
        std::vector<text_line> lines;
    };
    std::vector<std::vector<cell_text>> table_rows;
    std::vector<double> row_tops;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<cell_text> cells;
        for (const auto& g : groups[r]) {
            const auto s = group_span(own, g);
            const double inset = std::min(own[g.front()].size / 2, (s.x1 - s.x0) / 4);
            int c0 = column_of(s.x0 + inset), c1 = column_of(s.x1 - inset);
            // A heading with a short rule under it heads the columns under the rule.
            const auto& first_line = own[g.front()];
            if (g.size() == 1 &&
                std::any_of(hrules.begin(), hrules.end(), [&](const rule_segment& h) {
                    return h.area.cy() < first_line.area.y1 + first_line.size &&
                           h.area.width() < 0.9 * area.width() && rule_under(h, first_line);
                }))
                std::tie(c0, c1) = heading_columns(first_line, grid, hrules);
            if (!cells.empty() && c0 <= cells.back().c1)
                c0 = cells.back().c1 + 1;
            if (c0 >= static_cast<int>(columns.size()))
                c0 = static_cast<int>(columns.size()) - 1;
            c1 = std::max(c0, c1);
            cell_text cell{c0, c1, {}};
            for (size_t i : g)
                cell.lines.push_back(own[i]);
            if (!cells.empty() && cells.back().c1 >= c0) {
                for (auto& l : cell.lines)
                    cells.back().lines.push_back(std::move(l));
                continue;
            }
            cells.push_back(std::move(cell));
        }
        // A single line under a row with a cell in its column: that cell wrapped.
        if (cells.size() == 1 && cells.front().c0 == cells.front().c1 && cells.front().c0 > 0 &&
            !table_rows.empty()) {
            auto& above = table_rows.back();
            auto host = std::find_if(above.begin(), above.end(), [&](const cell_text& c) {
                return c.c0 <= cells.front().c0 && c.c1 >= cells.front().c0;
            });
            if (host != above.end()) {
                for (auto& l : cells.front().lines)
                    host->lines.push_back(std::move(l));
                continue;
            }
        }
        if (!table_rows.empty())
            grid.row_edges.push_back((rows[r - 1].y1 + rows[r].y0) / 2);
        table_rows.push_back(std::move(cells));
    }
    grid.row_edges.push_back(area.y1);
    // Three rows at least, most of them of several cells: code framed by two rules has lines of
    // one piece, and a label beside a list is no table.
    const auto full = std::count_if(table_rows.begin(), table_rows.end(),
                                    [](const auto& cells) { return cells.size() >= 2; });
    if (table_rows.size() < 3 || full < 2 || static_cast<size_t>(full) * 2 < table_rows.size())
        return {};
    // Keep each row edge between its rows: a wrapped cell's lines stay in its row.
    grid.row_edges.clear();
    grid.row_edges.push_back(area.y0);
    for (size_t r = 1; r < table_rows.size(); ++r) {
        double top = HUGE_VAL;
        for (const auto& c : table_rows[r])
            for (const auto& l : c.lines)
                top = std::min(top, l.area.y0);
        double bottom = -HUGE_VAL;
        for (const auto& c : table_rows[r - 1])
            for (const auto& l : c.lines)
                bottom = std::max(bottom, l.area.y1);
        grid.row_edges.push_back(bottom < top ? (bottom + top) / 2 : top);
    }
    grid.row_edges.push_back(area.y1);
    grid.area = area;
    std::vector<std::vector<std::string>> by_column(columns.size());
    for (size_t r = 0; r < table_rows.size(); ++r) {
        int c = 0;
        const int at = static_cast<int>(r);
        for (auto& cell : table_rows[r]) {
            for (; c < cell.c0; ++c) {
                grid.cells.push_back({at, c, 1, 1, {}});
                result.cell_lines.emplace_back();
            }
            grid.cells.push_back({at, cell.c0, 1, cell.c1 - cell.c0 + 1, {}});
            if (cell.c0 == cell.c1)
                by_column[static_cast<size_t>(cell.c0)].push_back(cell.lines.front().text());
            result.cell_lines.push_back(std::move(cell.lines));
            c = cell.c1 + 1;
        }
        for (; c < grid.cols(); ++c) {
            grid.cells.push_back({at, c, 1, 1, {}});
            result.cell_lines.emplace_back();
        }
    }
    if (std::any_of(by_column.begin(), by_column.end(), line_numbers) ||
        std::any_of(by_column.begin(), by_column.end(), marks))
        return {};
    return result;
}

// Takes the formal tables out of lines.
std::vector<table_cells_text> take_formal_tables(std::vector<text_line>& lines,
                                                 const std::vector<rule_segment>& hrules) {
    std::vector<table_cells_text> tables;
    std::vector<bool> taken(lines.size(), false);
    for (const auto& region : formal_regions(hrules, lines)) {
        std::vector<size_t> inside;
        for (size_t i = 0; i < lines.size(); ++i)
            if (!taken[i] && lines[i].area.cy() > region.area.y0 &&
                lines[i].area.cy() < region.area.y1 && lines[i].area.cx() > region.area.x0 &&
                lines[i].area.cx() < region.area.x1)
                inside.push_back(i);
        auto t = formal_table(lines, inside, region.area, hrules);
        if (t.grid.cells.empty())
            continue;
        for (size_t i : inside)
            taken[i] = true;
        tables.push_back(std::move(t));
    }
    std::vector<text_line> rest;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!taken[i])
            rest.push_back(std::move(lines[i]));
    lines = std::move(rest);
    return tables;
}
} // namespace

std::vector<table_cells_text> take_aligned_tables(std::vector<text_line>& lines, double page_width,
                                                  const std::vector<rule_segment>& rules,
                                                  const std::vector<box>& panels) {
    std::vector<rule_segment> hrules;
    std::copy_if(rules.begin(), rules.end(), std::back_inserter(hrules),
                 [](const rule_segment& r) { return r.horizontal; });
    std::vector<rule_segment> vrules;
    std::copy_if(rules.begin(), rules.end(), std::back_inserter(vrules),
                 [](const rule_segment& r) { return !r.horizontal; });
    auto tables = take_formal_tables(lines, hrules);
    const auto rows = rows_of(lines, code_beside(lines));
    std::vector<bool> taken(lines.size(), false);
    row_roles roles{std::vector<bool>(rows.size(), false), std::vector<bool>(rows.size(), false)};
    size_t r = 0, free_from = 0; // rows before free_from belong to a table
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
            } else if (last + 1 < rows.size() && near(last, last + 1) &&
                       shaded_row(lines, rows[r], panels) &&
                       shaded_row(lines, rows[last + 1], panels) &&
                       inside_row(lines, rows[last + 1], left, right)) {
                ++last; // a wrapped cell's next line on the cell's shading
            } else if (is_row(last + 2) && near(last, last + 1) && near(last + 1, last + 2) &&
                       spanning_row(lines, rows, last + 1, left, right)) {
                roles.spanning[last + 1] = true;
                last += 2;
            } else {
                break;
            }
        }
        size_t first = r;
        while (first > free_from && near(first - 1, first) &&
               heading_row(lines, rows[first - 1], rows[first], left, right, hrules)) {
            --first;
            roles.header[first] = true;
        }
        // A row that spoils the columns at the candidate's end (a numbered heading just under
        // the table) is left out, and the rows above it tried again: a table only when drawn
        // (a key and description list above a heading stays a list).
        bool found = false;
        for (size_t end = last; end > r && !found; --end) {
            if (end != last && roles.spanning[end])
                continue;
            const bool ruled = between_rules(rows[first], rows[end], left, right, hrules);
            auto columns = end + 1 - first >= kFewestRows
                               ? columns_of(lines, rows, r, end, roles.spanning)
                               : std::vector<span>{};
            if (columns.empty() && end + 1 - first >= kFewestRows) {
                // Rows with a heading over two cells of another row, on the table's shading
                // (a coloured table's headings), run across the table.
                auto heads = heading_rows(lines, rows, r, end);
                std::erase_if(heads, [&](size_t k) { return !shaded_row(lines, rows[k], panels); });
                for (size_t k : heads)
                    roles.spanning[k] = true;
                columns = columns_of(lines, rows, r, end, roles.spanning);
                if (columns.empty() ||
                    !drawn_cells(lines, rows, r, end, columns, roles.spanning, vrules, panels)) {
                    for (size_t k : heads)
                        roles.spanning[k] = false;
                    columns.clear();
                }
            }
            if ((end == last ||
                 (!columns.empty() &&
                  drawn_cells(lines, rows, r, end, columns, roles.spanning, vrules, panels))) &&
                (columns.size() > 2 ||
                 (columns.size() == 2 && !prose(lines, rows, r, end, roles.spanning))) &&
                table_evidence(lines, rows, r, end, columns, roles.spanning, ruled, vrules,
                               panels)) {
                tables.push_back(
                    make_table(lines, rows, first, end, columns, roles, hrules, taken));
                free_from = end + 1;
                last = end;
                found = true;
            }
            if (!columns.empty())
                break; // the columns held: fewer rows are no better evidence
        }
        if (!found)
            for (size_t k = first; k < r; ++k)
                roles.header[k] = false;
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

#include "pdf2office/ruled_tables.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

namespace pdf2office {
namespace {

constexpr double kSnap = 2.0;    // points: rules this close are one line
constexpr double kSliver = 4.0;  // points: edges this close are one (a double rule)
constexpr double kCovered = 0.6; // share of a cell side a rule must cover to count as a border

struct line_rule {
    double at = 0; // y of a horizontal rule, x of a vertical one
    double from = 0, to = 0;
};

// Joins collinear rules that touch or overlap (tables are often drawn cell side by cell side).
std::vector<line_rule> merge_rules(const std::vector<rule_segment>& rules, bool horizontal) {
    std::vector<line_rule> lines;
    for (const auto& r : rules) {
        if (r.horizontal != horizontal)
            continue;
        if (horizontal)
            lines.push_back({r.area.cy(), r.area.x0, r.area.x1});
        else
            lines.push_back({r.area.cx(), r.area.y0, r.area.y1});
    }
    std::sort(lines.begin(), lines.end(), [](const line_rule& a, const line_rule& b) {
        return std::fabs(a.at - b.at) > kSnap ? a.at < b.at : a.from < b.from;
    });
    std::vector<line_rule> merged;
    for (const auto& l : lines) {
        if (!merged.empty() && std::fabs(merged.back().at - l.at) <= kSnap &&
            l.from <= merged.back().to + kSnap) {
            merged.back().to = std::max(merged.back().to, l.to);
        } else {
            merged.push_back(l);
        }
    }
    return merged;
}

struct union_find {
    std::vector<int> parent;
    explicit union_find(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); }
    void join(int a, int b) { parent[find(a)] = find(b); }
};

bool crosses(const line_rule& h, const line_rule& v) {
    return v.at >= h.from - kSnap && v.at <= h.to + kSnap && h.at >= v.from - kSnap &&
           h.at <= v.to + kSnap;
}

std::vector<double> edges_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::vector<double> edges;
    for (double v : values)
        if (edges.empty() || v - edges.back() > kSliver)
            edges.push_back(v);
    return edges;
}

// True when rules cover most of the segment [from, to] at position at.
bool covered(const std::vector<line_rule>& rules, double at, double from, double to) {
    double length = 0;
    for (const auto& r : rules)
        if (std::fabs(r.at - at) <= kSliver)
            length += std::max(0.0, std::min(r.to, to) - std::max(r.from, from));
    return length >= kCovered * (to - from);
}

bool same_row(const text_line& a, const text_line& b) {
    return std::fabs(a.baseline - b.baseline) < 0.4 * std::max(a.size, b.size);
}

// A gap between two columns of text, from the right end of one to the left end of the next.
struct text_gap {
    double x0 = 0, x1 = 0;
};

// For each piece, whether it overlaps two pieces of another row: a heading over several columns.
std::vector<bool> column_headings(const std::vector<const text_line*>& pieces) {
    std::vector<bool> headings;
    for (const auto* p : pieces) {
        std::vector<const text_line*> under;
        for (const auto* a : pieces)
            if (!same_row(*a, *p) && a->area.x1 > p->area.x0 && a->area.x0 < p->area.x1)
                under.push_back(a);
        bool heading = false;
        for (size_t i = 0; i < under.size() && !heading; ++i)
            for (size_t j = i + 1; j < under.size() && !heading; ++j)
                heading = same_row(*under[i], *under[j]);
        headings.push_back(heading);
    }
    return headings;
}

// The gaps between the columns that pieces of text (cells, one line each) make: where no piece's
// x range reaches, with pieces on both sides in some row. A heading over several columns does not
// fill a gap.
std::vector<text_gap> column_gaps(const std::vector<const text_line*>& pieces) {
    const auto headings = column_headings(pieces);
    std::vector<const text_line*> cells;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!headings[i])
            cells.push_back(pieces[i]);
    std::sort(cells.begin(), cells.end(),
              [](const text_line* a, const text_line* b) { return a->area.x0 < b->area.x0; });
    std::vector<text_gap> gaps;
    double reach = -HUGE_VAL;
    for (const auto* c : cells) {
        if (reach > -HUGE_VAL && c->area.x0 > reach)
            gaps.push_back({reach, c->area.x0});
        reach = std::max(reach, c->area.x1);
    }
    // A gap counts where a row has text on both sides of it.
    std::erase_if(gaps, [&](const text_gap& g) {
        return std::none_of(cells.begin(), cells.end(), [&](const text_line* a) {
            return a->area.x1 <= g.x0 &&
                   std::any_of(cells.begin(), cells.end(), [&](const text_line* b) {
                       return b->area.x0 >= g.x1 && same_row(*a, *b);
                   });
        });
    });
    return gaps;
}

// Column edges: the vertical rules, and between two of them the gaps of text set in columns.
// drawn tells which edges are rules. The boundary of an unruled column is where a partial
// horizontal rule ends inside the gap (a rule under some columns only), else the gap's middle.
void add_text_columns(std::vector<double>& edges, std::vector<bool>& drawn,
                      const std::vector<line_rule>& hs, const std::vector<double>& row_edges,
                      const std::vector<text_line>& lines) {
    std::vector<double> out{edges.front()};
    std::vector<bool> out_drawn{true};
    for (size_t c = 0; c + 1 < edges.size(); ++c) {
        std::vector<const text_line*> pieces;
        for (const auto& l : lines)
            if (l.area.cx() >= edges[c] && l.area.cx() < edges[c + 1] &&
                l.area.cy() >= row_edges.front() && l.area.cy() < row_edges.back())
                pieces.push_back(&l);
        for (const auto& gap : column_gaps(pieces)) {
            double at = (gap.x0 + gap.x1) / 2;
            for (const auto& h : hs)
                for (double end : {h.from, h.to})
                    if (end >= gap.x0 - kSnap && end <= gap.x1 + kSnap &&
                        end > edges[c] + kSliver && end < edges[c + 1] - kSliver)
                        at = end;
            out.push_back(at);
            out_drawn.push_back(false);
        }
        out.push_back(edges[c + 1]);
        out_drawn.push_back(true);
    }
    edges = std::move(out);
    drawn = std::move(out_drawn);
}

// Row edges: the horizontal rules, and between two of them the rows of text where each row of
// text has cells in two columns or more that the next row has too (a table ruled only around its
// columns). A row of text with one piece (a wrapped cell's next line) keeps the ruled row whole.
void add_text_rows(std::vector<double>& edges, std::vector<bool>& drawn,
                   const std::vector<double>& col_edges, const std::vector<text_line>& lines) {
    std::vector<double> out{edges.front()};
    std::vector<bool> out_drawn{drawn.front()};
    for (size_t r = 0; r + 1 < edges.size(); ++r) {
        std::vector<const text_line*> pieces;
        for (const auto& l : lines)
            if (l.area.cy() >= edges[r] && l.area.cy() < edges[r + 1] &&
                slot_of(col_edges, l.area.cx()) >= 0)
                pieces.push_back(&l);
        std::sort(pieces.begin(), pieces.end(),
                  [](const text_line* a, const text_line* b) { return a->baseline < b->baseline; });
        struct text_row {
            double baseline, y0, y1;
            std::vector<int> cols;
        };
        std::vector<text_row> text_rows;
        for (const auto* p : pieces) {
            if (text_rows.empty() || p->baseline - text_rows.back().baseline >= 0.4 * p->size)
                text_rows.push_back({p->baseline, p->area.y0, p->area.y1, {}});
            auto& tr = text_rows.back();
            tr.y0 = std::min(tr.y0, p->area.y0);
            tr.y1 = std::max(tr.y1, p->area.y1);
            tr.cols.push_back(slot_of(col_edges, p->area.cx()));
        }
        // Rows of text that share two columns or more, one after the other: rows of data. A
        // heading centred over two rows of text shares no column with them.
        for (auto& tr : text_rows) {
            std::sort(tr.cols.begin(), tr.cols.end());
            tr.cols.erase(std::unique(tr.cols.begin(), tr.cols.end()), tr.cols.end());
        }
        bool split = text_rows.size() >= 2;
        for (size_t k = 1; k < text_rows.size() && split; ++k) {
            std::vector<int> shared;
            std::set_intersection(text_rows[k - 1].cols.begin(), text_rows[k - 1].cols.end(),
                                  text_rows[k].cols.begin(), text_rows[k].cols.end(),
                                  std::back_inserter(shared));
            split = shared.size() >= 2;
        }
        // Else a row starts at each row of text that fills as many columns as the fullest one
        // does, and takes the wrapped lines of its cells below it (a table ruled only between
        // its columns, some of whose cells run over several lines).
        size_t fullest = 0;
        for (const auto& tr : text_rows)
            fullest = std::max(fullest, tr.cols.size());
        for (size_t k = 1; k < text_rows.size(); ++k)
            if (split || (fullest >= 3 && text_rows[k].cols.size() == fullest)) {
                out.push_back((text_rows[k - 1].y1 + text_rows[k].y0) / 2);
                out_drawn.push_back(false);
            }
        out.push_back(edges[r + 1]);
        out_drawn.push_back(drawn[r + 1]);
    }
    edges = std::move(out);
    drawn = std::move(out_drawn);
}

// A line of text in the band [y0, y1) that runs over x: cells on both sides are one.
bool text_crosses(const std::vector<text_line>& lines, double x, double y0, double y1) {
    return std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
        return l.area.cy() >= y0 && l.area.cy() < y1 && l.area.x0 < x - kSnap &&
               l.area.x1 > x + kSnap;
    });
}

// The ends of vertical rules inside the table that no horizontal rule meets: where the columns
// change from one row to the next (a cell spanning columns in a table ruled between its cells
// only), a row ends.
std::vector<double> vertical_ends(const std::vector<line_rule>& hs,
                                  const std::vector<line_rule>& vs, double top, double bottom) {
    std::vector<double> ends;
    for (const auto& v : vs)
        for (double y : {v.from, v.to}) {
            const bool met = std::any_of(hs.begin(), hs.end(), [&](const line_rule& h) {
                return std::fabs(h.at - y) <= kSliver && v.at >= h.from - kSnap &&
                       v.at <= h.to + kSnap;
            });
            if (!met && y > top + kSliver && y < bottom - kSliver)
                ends.push_back(y);
        }
    return ends;
}

table make_grid(const std::vector<line_rule>& hs, const std::vector<line_rule>& vs,
                const std::vector<text_line>& lines) {
    std::vector<double> xs, ys;
    for (const auto& v : vs)
        xs.push_back(v.at);
    for (const auto& h : hs)
        ys.push_back(h.at);
    // A table ruled between its columns only: its horizontal rules reach its sides (the ends of
    // a rule under some columns only stay no column's edge). Vertical rules reach its top and
    // bottom alike.
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (const auto& h : hs) {
        left = std::min(left, h.from);
        right = std::max(right, h.to);
    }
    for (const auto& v : vs) {
        top = std::min(top, v.from);
        bottom = std::max(bottom, v.to);
    }
    xs.insert(xs.end(), {left, right});
    ys.insert(ys.end(), {top, bottom});
    table grid;
    grid.ruled = true;
    grid.col_edges = edges_of(xs);
    const auto ruled_rows = edges_of(ys);
    if (ruled_rows.size() < 2 || grid.cols() < 1)
        return {};
    auto soft = vertical_ends(hs, vs, ruled_rows.front(), ruled_rows.back());
    std::vector<double> all_rows = ys;
    all_rows.insert(all_rows.end(), soft.begin(), soft.end());
    grid.row_edges = edges_of(all_rows);
    std::vector<bool> drawn(grid.col_edges.size(), true);
    // A single ruled column is a frame (around code, a note, a picture), not a table to split.
    if (grid.cols() >= 2)
        add_text_columns(grid.col_edges, drawn, hs, grid.row_edges, lines);
    // Row edges where only vertical rules end are not drawn: the cells above and below them stay
    // apart though no rule runs between them.
    std::vector<bool> row_drawn;
    for (double y : grid.row_edges)
        row_drawn.push_back(std::none_of(soft.begin(), soft.end(),
                                         [&](double e) { return std::fabs(e - y) <= kSliver; }) ||
                            std::any_of(hs.begin(), hs.end(), [&](const line_rule& h) {
                                return std::fabs(h.at - y) <= kSliver;
                            }));
    if (grid.cols() >= 2)
        add_text_rows(grid.row_edges, row_drawn, grid.col_edges, lines);
    const int rows = grid.rows(), cols = grid.cols();
    // One ruled column, however many rows its rules part, is a frame (code under its title).
    if (cols < 2)
        return {};
    grid.area = {grid.col_edges.front(), grid.row_edges.front(), grid.col_edges.back(),
                 grid.row_edges.back()};
    union_find cells(static_cast<size_t>(rows * cols));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const double y0 = grid.row_edges[r], y1 = grid.row_edges[r + 1];
            const double x0 = grid.col_edges[c], x1 = grid.col_edges[c + 1];
            const bool open_right =
                drawn[c + 1] ? !covered(vs, x1, y0, y1) : text_crosses(lines, x1, y0, y1);
            if (c + 1 < cols && open_right)
                cells.join(r * cols + c, r * cols + c + 1);
            if (r + 1 < rows && row_drawn[r + 1] && !covered(hs, y1, x0, x1))
                cells.join(r * cols + c, (r + 1) * cols + c);
        }
    }
    std::vector<bool> done(static_cast<size_t>(rows * cols), false);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (done[r * cols + c])
                continue;
            const int root = cells.find(r * cols + c);
            int r1 = r, c1 = c;
            for (int rr = r; rr < rows; ++rr)
                for (int cc = c; cc < cols; ++cc)
                    if (cells.find(rr * cols + cc) == root) {
                        r1 = std::max(r1, rr);
                        c1 = std::max(c1, cc);
                    }
            for (int rr = r; rr <= r1; ++rr)
                for (int cc = c; cc <= c1; ++cc)
                    done[rr * cols + cc] = true;
            table_cell cell;
            cell.row = r;
            cell.col = c;
            cell.row_span = r1 - r + 1;
            cell.col_span = c1 - c + 1;
            grid.cells.push_back(std::move(cell));
        }
    }
    if (grid.cells.size() < 2)
        return {};
    return grid;
}

// The box a merged rule covers; i counts the horizontal rules first, then the vertical ones.
box extent(const std::vector<line_rule>& hs, const std::vector<line_rule>& vs, size_t i) {
    if (i < hs.size())
        return {hs[i].from, hs[i].at, hs[i].to, hs[i].at};
    const auto& v = vs[i - hs.size()];
    return {v.at, v.from, v.at, v.to};
}

box unite(const box& a, const box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Horizontal rules of the same length one close above the other, with no text between them that
// reaches past their ends, belong together: a table's top rules over a heading row that no
// vertical rule crosses stay with the grid below them. A caption between two tables reaches out.
void join_stacked_rules(const std::vector<line_rule>& hs, const std::vector<line_rule>& vs,
                        const std::vector<text_line>& lines, union_find& groups) {
    constexpr double kStackGap = 30; // points: about two rows of text
    const size_t count = hs.size() + vs.size();
    for (bool joined = true; joined;) {
        joined = false;
        std::vector<box> boxes(count, box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL});
        std::vector<bool> has_h(count, false);
        for (size_t i = 0; i < count; ++i) {
            const auto root = static_cast<size_t>(groups.find(static_cast<int>(i)));
            boxes[root] = unite(boxes[root], extent(hs, vs, i));
            has_h[root] = has_h[root] || i < hs.size();
        }
        for (size_t a = 0; a < count && !joined; ++a)
            for (size_t b = 0; b < count && !joined; ++b) {
                if (a == b || !has_h[a] || !has_h[b] ||
                    groups.find(static_cast<int>(a)) != static_cast<int>(a) ||
                    groups.find(static_cast<int>(b)) != static_cast<int>(b))
                    continue;
                const box& upper = boxes[a];
                const box& lower = boxes[b];
                const double gap = lower.y0 - upper.y1;
                if (gap < 0 || gap > kStackGap || std::fabs(upper.x0 - lower.x0) > kSliver ||
                    std::fabs(upper.x1 - lower.x1) > kSliver)
                    continue;
                const bool parted =
                    std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
                        return l.area.cy() > upper.y1 && l.area.cy() < lower.y0 &&
                               (l.area.x0 < upper.x0 - kSnap || l.area.x1 > upper.x1 + kSnap);
                    });
                if (!parted) {
                    groups.join(static_cast<int>(a), static_cast<int>(b));
                    joined = true;
                }
            }
    }
}

table_cells_text fill_cells(table grid, std::vector<text_line>& lines) {
    table_cells_text result;
    result.cell_lines.resize(grid.cells.size());
    std::vector<text_line> rest;
    for (auto& line : lines) {
        const int row = slot_of(grid.row_edges, line.area.cy());
        const int col = slot_of(grid.col_edges, line.area.cx());
        const int cell = row < 0 || col < 0 ? -1 : cell_at(grid, row, col);
        if (cell >= 0)
            result.cell_lines[static_cast<size_t>(cell)].push_back(std::move(line));
        else
            rest.push_back(std::move(line));
    }
    lines = std::move(rest);
    result.grid = std::move(grid);
    return result;
}

} // namespace

int slot_of(const std::vector<double>& edges, double v) {
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        if (v >= edges[i] && v < edges[i + 1])
            return static_cast<int>(i);
    return -1;
}

int cell_at(const table& grid, int row, int col) {
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        const auto& c = grid.cells[i];
        if (row >= c.row && row < c.row + c.row_span && col >= c.col && col < c.col + c.col_span)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<table_cells_text> take_ruled_tables(const std::vector<rule_segment>& rules,
                                                std::vector<text_line>& lines) {
    const auto hs = merge_rules(rules, true);
    const auto vs = merge_rules(rules, false);
    const size_t count = hs.size() + vs.size();
    union_find groups(count);
    for (size_t i = 0; i < hs.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            if (crosses(hs[i], vs[j]))
                groups.join(static_cast<int>(i), static_cast<int>(hs.size() + j));
    join_stacked_rules(hs, vs, lines, groups);
    // Rules that make a grid, and the rules inside its box that meet none of its rules (the
    // vertical rules of a row whose cells span columns): one table.
    std::vector<std::vector<size_t>> members(count);
    for (size_t i = 0; i < count; ++i)
        members[static_cast<size_t>(groups.find(static_cast<int>(i)))].push_back(i);
    // A grid: two horizontal and two vertical rules, or one vertical rule between two columns
    // across three horizontal rules.
    const auto is_grid = [&](const std::vector<size_t>& m) {
        const auto h = std::count_if(m.begin(), m.end(), [&](size_t i) { return i < hs.size(); });
        const size_t v = m.size() - static_cast<size_t>(h);
        return h >= 2 && (v >= 2 || (v == 1 && h >= 3));
    };
    std::vector<int> owner(count, -1);
    for (size_t root = 0; root < count; ++root)
        if (is_grid(members[root]))
            for (size_t i : members[root])
                owner[i] = static_cast<int>(root);
    for (size_t root = 0; root < count; ++root) {
        if (!is_grid(members[root]))
            continue;
        box area{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (size_t i : members[root])
            area = unite(area, extent(hs, vs, i));
        for (size_t i = 0; i < count; ++i) {
            const box e = extent(hs, vs, i);
            if (owner[i] < 0 && e.x0 >= area.x0 - kSnap && e.x1 <= area.x1 + kSnap &&
                e.y0 >= area.y0 - kSnap && e.y1 <= area.y1 + kSnap) {
                owner[i] = static_cast<int>(root);
                members[root].push_back(i);
            }
        }
    }
    std::vector<table_cells_text> tables;
    for (size_t root = 0; root < count; ++root) {
        if (!is_grid(members[root]))
            continue;
        std::vector<line_rule> h, v;
        for (size_t i : members[root]) {
            if (i < hs.size())
                h.push_back(hs[i]);
            else
                v.push_back(vs[i - hs.size()]);
        }
        auto grid = make_grid(h, v, lines);
        if (!grid.cells.empty())
            tables.push_back(fill_cells(std::move(grid), lines));
    }
    return tables;
}

} // namespace pdf2office

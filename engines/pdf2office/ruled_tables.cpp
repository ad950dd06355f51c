#include "pdf2office/ruled_tables.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pdf2office {
namespace {

constexpr double kSnap = 2.0;    // points: rules this close are one line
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
        if (edges.empty() || v - edges.back() > kSnap)
            edges.push_back(v);
    return edges;
}

// True when rules cover most of the segment [from, to] at position at.
bool covered(const std::vector<line_rule>& rules, double at, double from, double to) {
    double length = 0;
    for (const auto& r : rules)
        if (std::fabs(r.at - at) <= kSnap)
            length += std::max(0.0, std::min(r.to, to) - std::max(r.from, from));
    return length >= kCovered * (to - from);
}

table make_grid(const std::vector<line_rule>& hs, const std::vector<line_rule>& vs) {
    std::vector<double> xs, ys;
    for (const auto& v : vs)
        xs.push_back(v.at);
    for (const auto& h : hs)
        ys.push_back(h.at);
    table grid;
    grid.ruled = true;
    grid.col_edges = edges_of(xs);
    grid.row_edges = edges_of(ys);
    const int rows = grid.rows(), cols = grid.cols();
    if (rows < 1 || cols < 1 || rows * cols < 2)
        return {};
    grid.area = {grid.col_edges.front(), grid.row_edges.front(), grid.col_edges.back(),
                 grid.row_edges.back()};
    union_find cells(static_cast<size_t>(rows * cols));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const double y0 = grid.row_edges[r], y1 = grid.row_edges[r + 1];
            const double x0 = grid.col_edges[c], x1 = grid.col_edges[c + 1];
            if (c + 1 < cols && !covered(vs, x1, y0, y1))
                cells.join(r * cols + c, r * cols + c + 1);
            if (r + 1 < rows && !covered(hs, y1, x0, x1))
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
    union_find groups(hs.size() + vs.size());
    for (size_t i = 0; i < hs.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            if (crosses(hs[i], vs[j]))
                groups.join(static_cast<int>(i), static_cast<int>(hs.size() + j));
    std::vector<table_cells_text> tables;
    for (size_t root = 0; root < hs.size() + vs.size(); ++root) {
        if (groups.find(static_cast<int>(root)) != static_cast<int>(root))
            continue;
        std::vector<line_rule> h, v;
        for (size_t i = 0; i < hs.size(); ++i)
            if (groups.find(static_cast<int>(i)) == static_cast<int>(root))
                h.push_back(hs[i]);
        for (size_t j = 0; j < vs.size(); ++j)
            if (groups.find(static_cast<int>(hs.size() + j)) == static_cast<int>(root))
                v.push_back(vs[j]);
        if (h.size() < 2 || v.size() < 2)
            continue;
        auto grid = make_grid(h, v);
        if (!grid.cells.empty())
            tables.push_back(fill_cells(std::move(grid), lines));
    }
    return tables;
}

} // namespace pdf2office

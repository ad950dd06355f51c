#include "pdf2office/reading_order.h"

#include <algorithm>

namespace pdf2office {
namespace {

constexpr double kGutter = 6; // points: narrowest white band that separates columns
constexpr int kDeepest = 40;

using group = std::vector<size_t>;

struct gap {
    double from, to;
};

// White bands across the items along x (vertical gutters) or along y.
std::vector<gap> gaps_of(const std::vector<box>& items, const group& g, bool along_x,
                         double min_width) {
    std::vector<gap> spans;
    for (size_t i : g)
        spans.push_back(along_x ? gap{items[i].x0, items[i].x1} : gap{items[i].y0, items[i].y1});
    std::sort(spans.begin(), spans.end(),
              [](const gap& a, const gap& b) { return a.from < b.from; });
    std::vector<gap> gaps;
    double reach = spans.empty() ? 0 : spans.front().to;
    for (size_t k = 1; k < spans.size(); ++k) {
        if (spans[k].from - reach >= min_width)
            gaps.push_back({reach, spans[k].from});
        reach = std::max(reach, spans[k].to);
    }
    return gaps;
}

std::vector<group> split(const std::vector<box>& items, const group& g,
                         const std::vector<gap>& gaps, bool along_x) {
    std::vector<group> parts(gaps.size() + 1);
    for (size_t i : g) {
        const double at = along_x ? items[i].cx() : items[i].cy();
        size_t k = 0;
        while (k < gaps.size() && at > gaps[k].to)
            ++k;
        parts[k].push_back(i);
    }
    std::erase_if(parts, [](const group& p) { return p.empty(); });
    return parts;
}

bool shares_gutter(const std::vector<gap>& a, const std::vector<gap>& b) {
    for (const auto& x : a)
        for (const auto& y : b)
            if (std::min(x.to, y.to) - std::max(x.from, y.from) >= kGutter / 2)
                return true;
    return false;
}

// Top to bottom; items level with each other (a row of pieces cut at wide gaps, whatever their
// glyphs' heights) left to right.
void sort_top_down(const std::vector<box>& items, group& g) {
    std::sort(g.begin(), g.end(), [&](size_t a, size_t b) {
        return items[a].y0 != items[b].y0 ? items[a].y0 < items[b].y0 : items[a].x0 < items[b].x0;
    });
    for (size_t start = 0; start < g.size();) {
        const box& first = items[g[start]];
        size_t end = start + 1;
        while (end < g.size()) {
            const box& next = items[g[end]];
            const double overlap = std::min(first.y1, next.y1) - std::max(first.y0, next.y0);
            if (overlap < 0.5 * std::min(first.height(), next.height()))
                break;
            ++end;
        }
        std::sort(g.begin() + static_cast<std::ptrdiff_t>(start),
                  g.begin() + static_cast<std::ptrdiff_t>(end),
                  [&](size_t a, size_t b) { return items[a].x0 < items[b].x0; });
        start = end;
    }
}

// A slice whose items all stand level with each other: one row, read left to right, which
// starts no columns (a heading's number and title, a contents entry and its page number).
bool one_row(const std::vector<box>& items, const group& slice) {
    double top = -1e9, bottom = 1e9;
    for (size_t i : slice) {
        top = std::max(top, items[i].y0);
        bottom = std::min(bottom, items[i].y1);
    }
    return slice.size() > 1 && top < bottom;
}

void cut(const std::vector<box>& items, group g, int depth, std::vector<group>& out);

// True when no item of the slice reaches into any of the gutters: a slice holding only one
// column's text where the other column is shorter.
bool clear_of(const std::vector<box>& items, const group& slice, const std::vector<gap>& gutters) {
    for (size_t i : slice)
        for (const auto& g : gutters)
            if (items[i].x0 < g.to && items[i].x1 > g.from)
                return false;
    return true;
}

void append(group& to, const group& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Slices along horizontal bands; runs of slices with a common gutter are cut again as one,
// together with the slices next to them that stay clear of the gutter (a column that starts
// higher or ends lower than its neighbour).
void cut_slices(const std::vector<box>& items, const std::vector<group>& slices, int depth,
                std::vector<group>& out) {
    std::vector<group> plain; // slices without a gutter, waiting: one column of text
    auto flush_plain = [&] {
        group g;
        for (const auto& s : plain)
            append(g, s);
        if (!g.empty()) {
            sort_top_down(items, g);
            out.push_back(std::move(g));
        }
        plain.clear();
    };
    size_t k = 0;
    while (k < slices.size()) {
        auto gutters = gaps_of(items, slices[k], true, kGutter);
        if (gutters.empty() || one_row(items, slices[k])) {
            plain.push_back(slices[k++]);
            continue;
        }
        group merged = slices[k];
        while (!plain.empty() && clear_of(items, plain.back(), gutters)) {
            append(merged, plain.back());
            plain.pop_back();
        }
        flush_plain();
        while (++k < slices.size()) {
            const auto next = gaps_of(items, slices[k], true, kGutter);
            const bool joins =
                next.empty() ? clear_of(items, slices[k], gutters) : shares_gutter(gutters, next);
            if (!joins)
                break;
            append(merged, slices[k]);
            const auto narrowed = gaps_of(items, merged, true, kGutter);
            if (narrowed.empty()) {
                // The common gutter closed up: keep the merged run without the last slice.
                merged.resize(merged.size() - slices[k].size());
                break;
            }
            gutters = narrowed;
        }
        cut(items, std::move(merged), depth + 1, out);
    }
    flush_plain();
}

void cut(const std::vector<box>& items, group g, int depth, std::vector<group>& out) {
    if (g.size() <= 1 || depth > kDeepest) {
        sort_top_down(items, g);
        out.push_back(std::move(g));
        return;
    }
    const auto columns = gaps_of(items, g, true, kGutter);
    if (!columns.empty()) {
        for (auto& part : split(items, g, columns, true))
            cut(items, std::move(part), depth + 1, out);
        return;
    }
    const auto bands = gaps_of(items, g, false, 0.01);
    if (bands.empty()) {
        sort_top_down(items, g);
        out.push_back(std::move(g));
        return;
    }
    cut_slices(items, split(items, g, bands, false), depth, out);
}

} // namespace

std::vector<std::vector<size_t>> reading_order(const std::vector<box>& items) {
    std::vector<group> out;
    group all(items.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    if (!all.empty())
        cut(items, std::move(all), 0, out);
    return out;
}

} // namespace pdf2office

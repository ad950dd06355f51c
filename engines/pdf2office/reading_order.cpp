#include "pdf2office/reading_order.h"

#include <algorithm>
#include <limits>

namespace pdf2office {
namespace {

constexpr double kGutter = 6;      // points: narrowest white band that separates columns
constexpr double kWideGutter = 18; // points: a band no word space or cell padding reaches
constexpr double kTouch = 0.5;     // points: a block's edge may touch the gutter of its neighbour
constexpr double kWideLine = 0.4;  // of the items' extent: a line of the text's column
constexpr double kWideColumn = 8;  // line heights: a column of text, no strip of numbers or marks
constexpr int kDeepest = 40;

using group = std::vector<size_t>;

// The items being ordered: their boxes, whether each is set in a monospaced font, and whether
// each is a block of items read as one (a framed listing), which is never a piece of a row, and
// which have no place in the order the page wrote its text (tables, pictures).
struct item_set {
    std::vector<box> boxes;
    std::vector<bool> fixed, block, unwritten;
    const box& operator[](size_t i) const { return boxes[i]; }
    bool is_fixed(size_t i) const { return i < fixed.size() && fixed[i]; }
    bool is_block(size_t i) const { return i < block.size() && block[i]; }
    bool is_written(size_t i) const { return i >= unwritten.size() || !unwritten[i]; }
};

struct gap {
    double from, to;
};

// White bands across the items along x (vertical gutters) or along y.
std::vector<gap> gaps_of(const item_set& items, const group& g, bool along_x, double min_width) {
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

std::vector<group> split(const item_set& items, const group& g, const std::vector<gap>& gaps,
                         bool along_x) {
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

bool level(const box& a, const box& b) {
    return std::min(a.y1, b.y1) - std::max(a.y0, b.y0) >= 0.5 * std::min(a.height(), b.height());
}

box extent(const item_set& items, const group& g) {
    box b = items[g.front()];
    for (size_t i : g)
        b.add(items[i]);
    return b;
}

// A key/description list (an address list, a glossary): a column of keys narrower than the
// entries beside it, each key level with the row that opens its entry, and every entry opened
// beside a key. An entry opens at the top, after a wider gap, or after a row that ends short.
// Side notes beside a few paragraphs, and a column of text whose rows stand beside every row of
// the other whatever paragraph they open, are no keys.
bool keys_beside_entries(const item_set& items, const group& keys, const group& entries) {
    if (keys.size() < 2 || entries.size() < keys.size())
        return false;
    const box k = extent(items, keys), e = extent(items, entries);
    if (k.x1 > e.x0 || k.width() >= e.width())
        return false;
    group sorted = entries;
    std::sort(sorted.begin(), sorted.end(),
              [&](size_t a, size_t b) { return items[a].cy() < items[b].cy(); });
    std::vector<box> rows;
    for (size_t i : sorted) {
        if (!rows.empty() && level(rows.back(), items[i]))
            rows.back().add(items[i]);
        else
            rows.push_back(items[i]);
    }
    std::vector<double> heights;
    for (const auto& r : rows)
        heights.push_back(r.height());
    std::nth_element(heights.begin(),
                     heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                     heights.end());
    const double height = heights[heights.size() / 2];
    std::vector<bool> opens(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        opens[r] = r == 0 || rows[r].y0 - rows[r - 1].y1 > 0.5 * height ||
                   rows[r - 1].x1 < e.x1 - 2 * height;
    std::vector<int> keyed(rows.size(), 0);
    for (size_t i : keys) {
        int hits = 0;
        for (size_t r = 0; r < rows.size(); ++r)
            if (level(items[i], rows[r])) {
                ++keyed[r];
                ++hits;
            }
        if (hits != 1)
            return false;
    }
    for (size_t r = 0; r < rows.size(); ++r)
        if (opens[r] != (keyed[r] == 1))
            return false;
    return true;
}

// Two parts beside each other that the page wrote in turns, the smaller a lone piece or a narrow
// strip, each of its pieces level with a piece of the other: pieces of rows cut at wide spaces (a
// justified line, code set on a grid, line numbers beside their lines), not columns.
bool pieces_of_rows(const item_set& items, const group& a, const group& b) {
    const auto [a_first, a_last] = std::minmax_element(a.begin(), a.end());
    const auto [b_first, b_last] = std::minmax_element(b.begin(), b.end());
    if (*a_last < *b_first || *b_last < *a_first)
        return false;
    if (keys_beside_entries(items, a, b))
        return true;
    // The side with fewer pieces, or the narrower of two with as many (page numbers beside the
    // entries of a contents column).
    const bool a_fewer = a.size() != b.size()
                             ? a.size() < b.size()
                             : extent(items, a).width() <= extent(items, b).width();
    const group& fewer = a_fewer ? a : b;
    const group& more = a_fewer ? b : a;
    // A framed listing is a block of its own, never a piece of a row; nor is a table or picture.
    if (std::any_of(fewer.begin(), fewer.end(),
                    [&](size_t i) { return items.is_block(i) || !items.is_written(i); }))
        return false;
    // Columns written in turns stay columns; a lone piece or a strip of line numbers is none.
    double left = items[fewer.front()].x0, right = left, tallest = 0;
    for (size_t i : fewer) {
        left = std::min(left, items[i].x0);
        right = std::max(right, items[i].x1);
        tallest = std::max(tallest, items[i].height());
    }
    if (fewer.size() > 1 && right - left > 2 * tallest)
        return false;
    // A lone piece goes on a row to its right; one to the left of the text is a side note.
    if (fewer.size() == 1 &&
        std::any_of(more.begin(), more.end(), [&](size_t j) { return items[j].x0 > left; }))
        return false;
    return std::all_of(fewer.begin(), fewer.end(), [&](size_t i) {
        return std::any_of(more.begin(), more.end(),
                           [&](size_t j) { return level(items[i], items[j]); });
    });
}

// Gutters between columns, without the wide spaces inside rows.
std::vector<gap> column_gaps(const item_set& items, const group& g) {
    auto gaps = gaps_of(items, g, true, kGutter);
    for (bool dropped = true; dropped && !gaps.empty();) {
        dropped = false;
        const auto parts = split(items, g, gaps, true);
        for (size_t k = 0; k + 1 < parts.size() && k < gaps.size(); ++k)
            if (pieces_of_rows(items, parts[k], parts[k + 1])) {
                gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(k));
                dropped = true;
                break;
            }
    }
    return gaps;
}

bool shares_gutter(const std::vector<gap>& a, const std::vector<gap>& b) {
    for (const auto& x : a)
        for (const auto& y : b)
            if (std::min(x.to, y.to) - std::max(x.from, y.from) >= kGutter / 2)
                return true;
    return false;
}

bool overlaps_across(const box& a, const box& b) {
    return std::min(a.x1, b.x1) > std::max(a.x0, b.x0);
}

// Over or under each other: across more than half the narrower one's width.
bool stacked(const box& a, const box& b) {
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0.5 * std::min(a.width(), b.width());
}

// Top to bottom; items level with each other (a row of pieces cut at wide gaps, whatever their
// glyphs' heights) left to right.
void sort_top_down(const item_set& items, group& g) {
    // By the middle: a line whose box a superscript or a tall bracket stretches upward still
    // comes after the line above it.
    std::sort(g.begin(), g.end(), [&](size_t a, size_t b) {
        return items[a].cy() != items[b].cy() ? items[a].cy() < items[b].cy()
                                              : items[a].x0 < items[b].x0;
    });
    for (size_t start = 0; start < g.size();) {
        size_t end = start + 1;
        // Level with every piece of the row so far: the next line of a paragraph may reach
        // half way up a piece with a tall glyph (an arrow, a brace), never up the others. Pieces
        // of a row stand side by side (a punctuation mark's box may reach into the next piece):
        // a line under a line with tall brackets is the next row.
        while (end < g.size() &&
               std::all_of(g.begin() + static_cast<std::ptrdiff_t>(start),
                           g.begin() + static_cast<std::ptrdiff_t>(end), [&](size_t k) {
                               return level(items[k], items[g[end]]) &&
                                      !stacked(items[k], items[g[end]]);
                           }))
            ++end;
        std::sort(g.begin() + static_cast<std::ptrdiff_t>(start),
                  g.begin() + static_cast<std::ptrdiff_t>(end), [&](size_t a, size_t b) {
                      return items[a].x0 != items[b].x0 ? items[a].x0 < items[b].x0 : a < b;
                  });
        start = end;
    }
}

// A slice whose items all stand level with each other: one row, read left to right, which
// starts no columns (a heading's number and title, a contents entry and its page number).
bool one_row(const item_set& items, const group& slice) {
    double top = -1e9, bottom = 1e9;
    for (size_t i : slice) {
        top = std::max(top, items[i].y0);
        bottom = std::min(bottom, items[i].y1);
    }
    return slice.size() > 1 && top < bottom;
}

// Whether the page wrote a slice that stays clear of a region's gutters next to the region's
// column it stands in: the region's piece written last before the slice (below the region) or
// first after it (above the region) stands over or under it. Text written after the other
// column (a paragraph under a listing beside its output) is no part of the region.
bool written_with(const item_set& items, const group& slice, const group& region, bool below) {
    size_t first = std::numeric_limits<size_t>::max(), last = 0;
    for (size_t i : slice) {
        first = std::min(first, i);
        last = std::max(last, i);
    }
    const size_t none = std::numeric_limits<size_t>::max();
    size_t nearest = none;
    for (size_t j : region) {
        if (below && j < first && (nearest == none || j > nearest))
            nearest = j;
        if (!below && j > last && (nearest == none || j < nearest))
            nearest = j;
    }
    if (nearest == none)
        return true;
    for (size_t i : slice)
        if (overlaps_across(items[i], items[nearest]))
            return true;
    return false;
}

void append(group& to, const group& from) {
    to.insert(to.end(), from.begin(), from.end());
}

void cut(const item_set& items, group g, int depth, std::vector<group>& out);

// Whether the pieces of `run` on either side of the gutter are two blocks: the page wrote every
// piece of one side before every piece of the other (a table is written row by row; tables and
// pictures, which have no written place, do not count), and the sides differ in their kind of
// type (monospaced code beside proportional text), each hold a table or picture (two tables side
// by side under their captions), stand apart by a wide gutter, or are both wide columns over
// three rows at least (a table of contents in two columns a few spaces apart).
bool two_blocks(const item_set& items, const group& run, const gap& gutter, size_t rows) {
    struct side {
        size_t first = std::numeric_limits<size_t>::max(), last = 0, count = 0, fixed = 0,
               figures = 0;
        double x0 = std::numeric_limits<double>::max(), x1 = 0, tallest = 0;
    } left, right;
    for (size_t i : run) {
        side& s = items[i].cx() < gutter.from ? left : right;
        s.x0 = std::min(s.x0, items[i].x0);
        s.x1 = std::max(s.x1, items[i].x1);
        if (!items.is_written(i)) {
            ++s.figures;
            continue;
        }
        s.first = std::min(s.first, i);
        s.last = std::max(s.last, i);
        s.tallest = std::max(s.tallest, items[i].height());
        ++s.count;
        s.fixed += items.is_fixed(i) ? 1 : 0;
    }
    if (left.count == 0 || right.count == 0)
        return false;
    if (left.last > right.first && right.last > left.first)
        return false;
    const bool type_differs = (left.fixed == left.count && right.fixed == 0) ||
                              (right.fixed == right.count && left.fixed == 0);
    const auto wide = [](const side& s) { return s.x1 - s.x0 >= kWideColumn * s.tallest; };
    const bool captioned = left.figures > 0 && right.figures > 0;
    return type_differs || captioned || gutter.to - gutter.from >= kWideGutter ||
           (rows >= 3 && wide(left) && wide(right));
}

// A row of pieces that starts two blocks standing side by side: it and the rows after it keep a
// common gutter for two rows at least, and their pieces are two blocks. A row after them that
// keeps the gutter by chance (a heading short of it) does not spoil the blocks above it.
bool starts_blocks(const item_set& items, const std::vector<group>& slices, size_t k) {
    group run = slices[k];
    size_t rows = 1;
    for (size_t j = k + 1; j < slices.size(); ++j) {
        if (gaps_of(items, slices[j], true, kGutter).empty())
            break;
        append(run, slices[j]);
        const auto common = gaps_of(items, run, true, kGutter);
        if (common.empty())
            break;
        ++rows;
        for (const auto& g : common)
            if (two_blocks(items, run, g, rows))
                return true;
    }
    return false;
}

// True when no item of the slice reaches into any of the gutters: a slice holding only one
// column's text where the other column is shorter.
bool clear_of(const item_set& items, const group& slice, const std::vector<gap>& gutters) {
    for (size_t i : slice)
        for (const auto& g : gutters)
            if (items[i].x0 < g.to - kTouch && items[i].x1 > g.from + kTouch)
                return false;
    return true;
}

// Slices along horizontal bands; runs of slices with a common gutter are cut again as one,
// together with the slices next to them that stay clear of the gutter (a column that starts
// higher or ends lower than its neighbour).
void cut_slices(const item_set& items, const std::vector<group>& slices, int depth,
                std::vector<group>& out) {
    std::vector<group> plain; // slices without a gutter, waiting: one column of text
    size_t total = 0;
    for (const auto& s : slices)
        total += s.size();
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
        auto gutters = column_gaps(items, slices[k]);
        if (gutters.empty() || (one_row(items, slices[k]) && !starts_blocks(items, slices, k))) {
            plain.push_back(slices[k++]);
            continue;
        }
        group merged = slices[k];
        while (!plain.empty() && clear_of(items, plain.back(), gutters) &&
               written_with(items, plain.back(), merged, false)) {
            append(merged, plain.back());
            plain.pop_back();
        }
        flush_plain();
        while (++k < slices.size()) {
            const auto next = column_gaps(items, slices[k]);
            const bool joins = next.empty() ? clear_of(items, slices[k], gutters) &&
                                                  written_with(items, slices[k], merged, true)
                                            : shares_gutter(gutters, next);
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
        if (merged.size() == total) {
            // Every slice went into the run: cutting it again finds these slices once more (the
            // rows of a key/description list), so it is read top to bottom.
            sort_top_down(items, merged);
            out.push_back(std::move(merged));
            continue;
        }
        cut(items, std::move(merged), depth + 1, out);
    }
    flush_plain();
}

void cut(const item_set& items, group g, int depth, std::vector<group>& out) {
    if (g.size() <= 1 || depth > kDeepest) {
        sort_top_down(items, g);
        out.push_back(std::move(g));
        return;
    }
    const auto columns = column_gaps(items, g);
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

// The members of each block that is read as one, top to bottom with its rows left to right; a
// block whose framed lines would be read as more than one run (columns in a frame round a whole
// page) stays loose and its list is empty.
std::vector<group> block_members(const item_set& items, const std::vector<item_block>& blocks) {
    std::vector<group> members(blocks.size());
    std::vector<bool> taken(items.boxes.size(), false);
    for (size_t b = 0; b < blocks.size(); ++b) {
        group g, framed;
        for (size_t i : blocks[b].items)
            if (i < taken.size() && !taken[i]) {
                g.push_back(i);
                if (blocks[b].area.empty() ||
                    (items[i].cx() > blocks[b].area.x0 && items[i].cx() < blocks[b].area.x1))
                    framed.push_back(i);
            }
        if (g.empty())
            continue;
        item_set inside;
        for (size_t i : framed) {
            inside.boxes.push_back(items[i]);
            inside.fixed.push_back(items.is_fixed(i));
        }
        group all(framed.size());
        for (size_t k = 0; k < all.size(); ++k)
            all[k] = k;
        std::vector<group> runs;
        if (!all.empty())
            cut(inside, std::move(all), 0, runs);
        if (runs.size() > 1)
            continue;
        sort_top_down(items, g);
        for (size_t i : g)
            taken[i] = true;
        members[b] = std::move(g);
    }
    return members;
}

// Runs of side notes set against the text's column, too close to it for a gutter (option names
// in the left margin beside the entry they name): items the page wrote one after the other, each
// wholly left of every wide line and narrower than a third of the text, two at least. Notes in
// the right margin stay pieces of the row they stand on (a "Revised" beside a heading).
std::vector<group> touching_notes(const std::vector<box>& boxes, const std::vector<int>& owner,
                                  size_t written) {
    const size_t count = std::min(boxes.size(), written);
    if (count == 0)
        return {};
    double x0 = boxes[0].x0, x1 = boxes[0].x1;
    for (size_t i = 0; i < count; ++i) {
        x0 = std::min(x0, boxes[i].x0);
        x1 = std::max(x1, boxes[i].x1);
    }
    double left = x1, right = x0;
    for (size_t i = 0; i < count; ++i)
        if (boxes[i].width() >= kWideLine * (x1 - x0)) {
            left = std::min(left, boxes[i].x0);
            right = std::max(right, boxes[i].x1);
        }
    if (right <= left)
        return {};
    const auto in_margin = [&](size_t i) {
        return owner[i] < 0 && boxes[i].width() < (right - left) / 3 &&
               boxes[i].x1 <= left + kTouch;
    };
    std::vector<group> runs;
    for (size_t i = 0; i < count;) {
        size_t end = i + 1;
        while (in_margin(i) && end < count && in_margin(end))
            ++end;
        if (in_margin(i) && end - i >= 2) {
            group run;
            box area = boxes[i];
            for (size_t k = i; k < end; ++k) {
                run.push_back(k);
                area.add(boxes[k]);
            }
            if (left - area.x1 < kGutter)
                runs.push_back(std::move(run));
        }
        i = end;
    }
    return runs;
}

// Puts each run of notes into the order before the first item of the text that reaches below
// the run's top, in that item's group: the note is read where it stands, before its paragraph.
void place_notes(const std::vector<box>& boxes, const std::vector<group>& notes,
                 std::vector<group>& out) {
    for (const auto& run : notes) {
        box area = boxes[run.front()];
        for (size_t i : run)
            area.add(boxes[i]);
        group sorted = run;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](size_t a, size_t b) { return boxes[a].cy() < boxes[b].cy(); });
        bool placed = false;
        for (auto& g : out) {
            const auto at = std::find_if(g.begin(), g.end(), [&](size_t j) {
                return boxes[j].y1 > area.y0 && boxes[j].x0 >= area.x1;
            });
            if (at != g.end()) {
                g.insert(at, sorted.begin(), sorted.end());
                placed = true;
                break;
            }
        }
        if (!placed)
            out.push_back(std::move(sorted));
    }
}

} // namespace

std::vector<std::vector<size_t>> reading_order(const std::vector<box>& boxes,
                                               const std::vector<bool>& fixed_pitch,
                                               const std::vector<item_block>& blocks,
                                               size_t written) {
    const item_set items{boxes, fixed_pitch, {}, {}};
    const auto members = block_members(items, blocks);
    // Each block stands in for its members as one item, written where its first member was.
    std::vector<int> owner(boxes.size(), -1);
    for (size_t b = 0; b < members.size(); ++b)
        for (size_t i : members[b])
            owner[i] = static_cast<int>(b);
    const auto notes = touching_notes(boxes, owner, written);
    std::vector<bool> note(boxes.size(), false);
    for (const auto& run : notes)
        for (size_t i : run)
            note[i] = true;
    item_set collapsed;
    std::vector<group> stands_for;
    std::vector<bool> placed(members.size(), false);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int b = owner[i];
        if (note[i])
            continue;
        if (b < 0) {
            collapsed.boxes.push_back(boxes[i]);
            collapsed.fixed.push_back(items.is_fixed(i));
            collapsed.block.push_back(false);
            collapsed.unwritten.push_back(i >= written);
            stands_for.push_back({i});
            continue;
        }
        if (placed[static_cast<size_t>(b)])
            continue;
        placed[static_cast<size_t>(b)] = true;
        const auto& m = members[static_cast<size_t>(b)];
        box area = blocks[static_cast<size_t>(b)].area.empty()
                       ? boxes[m.front()]
                       : blocks[static_cast<size_t>(b)].area;
        size_t fixed = 0;
        for (size_t j : m) {
            area.add(boxes[j]);
            fixed += items.is_fixed(j) ? 1 : 0;
        }
        collapsed.boxes.push_back(area);
        collapsed.fixed.push_back(fixed * 2 > m.size());
        collapsed.block.push_back(true);
        collapsed.unwritten.push_back(false);
        stands_for.push_back(m);
    }
    std::vector<group> out;
    group all(collapsed.boxes.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    if (!all.empty())
        cut(collapsed, std::move(all), 0, out);
    for (auto& g : out) {
        group expanded;
        for (size_t k : g)
            append(expanded, stands_for[k]);
        g = std::move(expanded);
    }
    place_notes(boxes, notes, out);
    return out;
}

} // namespace pdf2office

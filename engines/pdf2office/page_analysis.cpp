#include "pdf2office/page_analysis.h"

#include <algorithm>

#include "pdf2office/aligned_tables.h"
#include "pdf2office/contents_entries.h"
#include "pdf2office/framed_blocks.h"
#include "pdf2office/page_furniture.h"
#include "pdf2office/paragraphs.h"
#include "pdf2office/pdf_reader.h"
#include "pdf2office/reading_order.h"
#include "pdf2office/slide_reading.h"

namespace pdf2office {
namespace {

void sort_lines(std::vector<text_line>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const text_line& a, const text_line& b) {
        return a.baseline != b.baseline ? a.baseline < b.baseline : a.area.x0 < b.area.x0;
    });
}

block table_block(table_cells_text&& found) {
    block b;
    b.type = block::kind::table;
    b.grid = std::move(found.grid);
    for (size_t i = 0; i < b.grid.cells.size(); ++i) {
        sort_lines(found.cell_lines[i]);
        b.grid.cells[i].paragraphs = paragraphs_of(found.cell_lines[i]);
    }
    return b;
}

void flush_text(std::vector<text_line>& pending, std::vector<block>& blocks, bool code_apart,
                bool slide) {
    for (auto& p : paragraphs_of(pending, code_apart, slide)) {
        block b;
        b.text = std::move(p);
        blocks.push_back(std::move(b));
    }
    pending.clear();
}

// Code stands out only where the page's text is set in a proportional font.
bool proportional_body(const std::vector<text_line>& lines) {
    size_t fixed = 0, all = 0;
    for (const auto& l : lines)
        for (const auto& r : l.runs) {
            all += r.text.size();
            fixed += r.monospace ? r.text.size() : 0;
        }
    return fixed * 2 < all;
}

box extent(const std::vector<box>& items, const std::vector<size_t>& group) {
    box b = items[group.front()];
    for (size_t i : group)
        b.add(items[i]);
    return b;
}

// Region and column of each group: groups read one after the other that stand side by side,
// each to the right of the one before and level with the first, are the columns of a region
// when each holds a few lines at least (a heading's number beside its title is no column).
std::vector<std::pair<int, int>> side_by_side(const std::vector<box>& items,
                                              const std::vector<std::vector<size_t>>& groups) {
    constexpr size_t kLeastItems = 3;
    std::vector<std::pair<int, int>> out(groups.size(), {0, 0});
    int region = 0;
    for (size_t g = 0; g < groups.size();) {
        const box first = extent(items, groups[g]);
        box last = first;
        size_t end = g + 1;
        while (end < groups.size() && groups[end - 1].size() >= kLeastItems) {
            const box next = extent(items, groups[end]);
            const double level = std::min(first.y1, next.y1) - std::max(first.y0, next.y0);
            if (next.x0 < last.x1 - 1 || level < 0.5 * std::min(first.height(), next.height()) ||
                groups[end].size() < kLeastItems)
                break;
            last = next;
            ++end;
        }
        // Columns of a page share its width; a narrow strip (page numbers of a table of
        // contents, line numbers) is no column.
        bool wide = true;
        for (size_t k = g; k < end; ++k)
            wide = wide && extent(items, groups[k]).width() >= 0.2 * (last.x1 - first.x0);
        if (end - g > 1 && wide) {
            ++region;
            for (size_t k = g; k < end; ++k)
                out[k] = {region, static_cast<int>(k - g)};
        }
        g = end;
    }
    return out;
}

} // namespace

page_layout analyse_page(raw_page raw) {
    page_layout page;
    page.number = raw.number;
    page.width = raw.width;
    page.height = raw.height;
    page.lines = raw.lines;
    page.background_png = std::move(raw.background_png);

    const bool code_apart = proportional_body(raw.lines);
    const bool slide = landscape(raw.width, raw.height);
    auto lines = std::move(raw.lines);
    take_furniture(lines, raw.rules, page);
    join_contents_entries(lines);
    auto tables = take_ruled_tables(raw.rules, lines);
    // A slide's theme sets its blocks on shaded panels: blocks side by side are no table.
    const std::vector<box> no_panels;
    for (auto& t : take_aligned_tables(lines, raw.width, raw.rules, slide ? no_panels : raw.panels))
        tables.push_back(std::move(t));

    std::vector<box> items;
    std::vector<bool> fixed_pitch;
    for (const auto& l : lines) {
        items.push_back(l.area);
        fixed_pitch.push_back(l.monospace());
    }
    for (const auto& t : tables)
        items.push_back(t.grid.area);
    for (const auto& i : raw.images)
        items.push_back(i.area);

    const size_t first_table = lines.size(), first_image = first_table + tables.size();
    const auto groups =
        slide ? slide_reading_order(lines, items, fixed_pitch)
              : reading_order(items, fixed_pitch, framed_blocks(lines, raw.rules), first_table);
    const auto columns = side_by_side(items, groups);
    for (size_t g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        const size_t first_block = page.blocks.size();
        std::vector<text_line> pending;
        for (size_t i : group) {
            if (i < first_table) {
                pending.push_back(std::move(lines[i]));
                continue;
            }
            flush_text(pending, page.blocks, code_apart, slide);
            if (i < first_image) {
                page.blocks.push_back(table_block(std::move(tables[i - first_table])));
            } else {
                block b;
                b.type = block::kind::picture;
                b.image = std::move(raw.images[i - first_image]);
                page.blocks.push_back(std::move(b));
            }
        }
        flush_text(pending, page.blocks, code_apart, slide);
        for (size_t k = first_block; k < page.blocks.size(); ++k) {
            page.blocks[k].region = columns[g].first;
            page.blocks[k].column = columns[g].second;
        }
    }
    return page;
}

} // namespace pdf2office

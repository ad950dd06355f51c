#include "pdf2office/page_analysis.h"

#include <algorithm>

#include "pdf2office/aligned_tables.h"
#include "pdf2office/contents_entries.h"
#include "pdf2office/page_furniture.h"
#include "pdf2office/paragraphs.h"
#include "pdf2office/reading_order.h"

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

void flush_text(std::vector<text_line>& pending, std::vector<block>& blocks, bool code_apart) {
    for (auto& p : paragraphs_of(pending, code_apart)) {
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

} // namespace

page_layout analyse_page(raw_page raw) {
    page_layout page;
    page.number = raw.number;
    page.width = raw.width;
    page.height = raw.height;
    page.lines = raw.lines;
    page.background_png = std::move(raw.background_png);

    const bool code_apart = proportional_body(raw.lines);
    auto lines = std::move(raw.lines);
    take_furniture(lines, page);
    join_contents_entries(lines);
    auto tables = take_ruled_tables(raw.rules, lines);
    for (auto& t : take_aligned_tables(lines, raw.width, raw.rules))
        tables.push_back(std::move(t));

    std::vector<box> items;
    for (const auto& l : lines)
        items.push_back(l.area);
    for (const auto& t : tables)
        items.push_back(t.grid.area);
    for (const auto& i : raw.images)
        items.push_back(i.area);

    const size_t first_table = lines.size(), first_image = first_table + tables.size();
    for (const auto& group : reading_order(items)) {
        std::vector<text_line> pending;
        for (size_t i : group) {
            if (i < first_table) {
                pending.push_back(std::move(lines[i]));
                continue;
            }
            flush_text(pending, page.blocks, code_apart);
            if (i < first_image) {
                page.blocks.push_back(table_block(std::move(tables[i - first_table])));
            } else {
                block b;
                b.type = block::kind::picture;
                b.image = std::move(raw.images[i - first_image]);
                page.blocks.push_back(std::move(b));
            }
        }
        flush_text(pending, page.blocks, code_apart);
    }
    return page;
}

} // namespace pdf2office

/*
 * Finds the cells of a page's ruled tables that no recognised line fell in, crops each from the
 * grayscale page a little inside its rules, and, when the crop holds more than specks of ink,
 * reads it alone and appends the lines found to the page in page pixels. The table finder gives
 * its grid in points, so the edges are turned into pixels first.
 */
#include "ocrdoc/empty_cells.h"

#include <algorithm>
#include <cmath>

#include "ocrdoc/page_image.h"
#include "ocrdoc/scanned_layout.h"
#include "pdf2office/ruled_tables.h"

namespace ocrdoc {
namespace {

constexpr double kInset = 1.0 / 50; // inch kept away from the rules round a cell
// A cell with less ink than an eighth of a square this wide (inch) holds specks only.
constexpr double kLeastInk = 1.0 / 6;
constexpr int kSpeck = 3; // pixels: ink in smaller bits than this square is noise

// Points are 1/72 inch: 144 points at 300 dpi give 600 pixels.
int pixels(double points, double dpi) {
    return static_cast<int>(std::lround(points * dpi / 72));
}

bool holds_ink(Pix* cell, double dpi) {
    PixPtr binary = binary_of(cell);
    if (!binary)
        return false;
    // Opening with a 3x3 square drops every bit of ink the square cannot fit inside, so dust does
    // not count; a failed opening or count reads as no ink.
    PixPtr solid(pixOpenBrick(nullptr, binary.get(), kSpeck, kSpeck));
    l_int32 count = 0;
    if (!solid || pixCountPixels(solid.get(), &count, nullptr) != 0)
        return false;
    const double least = kLeastInk * dpi * kLeastInk * dpi / 8; // an eighth of the square inked
    // At 300 dpi the square is 50 pixels wide, so at least 312.5 ink pixels, in practice 313, are
    // needed.
    return count >= least;
}

} // namespace

std::vector<PixelBox> empty_cells(const ScannedPage& page) {
    auto raw = raw_page_of(page);
    std::vector<PixelBox> out;
    for (const auto& found : pdf2office::take_ruled_tables(raw.rules, raw.lines)) {
        const auto& grid = found.grid;
        for (size_t i = 0; i < grid.cells.size(); ++i) {
            // cell_lines runs parallel to grid.cells, so index i names the same cell in both.
            if (!found.cell_lines[i].empty())
                continue;
            const auto& c = grid.cells[i];
            // A cell spanning columns or rows takes its far edges from col + col_span and row +
            // row_span.
            out.push_back({pixels(grid.col_edges[c.col], page.dpi),
                           pixels(grid.row_edges[c.row], page.dpi),
                           pixels(grid.col_edges[c.col + c.col_span], page.dpi),
                           pixels(grid.row_edges[c.row + c.row_span], page.dpi)});
        }
    }
    return out;
}

int read_empty_cells(Pix* gray, ScannedPage& page, const CellReader& read, std::string& error) {
    // At 300 dpi the inset is 6 pixels; it never drops below 2, so low resolutions still keep
    // clear of the rules.
    const int inset = std::max(2, static_cast<int>(kInset * page.dpi));
    // The cell list is taken once, so lines appended below do not change which cells are read.
    for (const auto& cell : empty_cells(page)) {
        const PixelBox inner{cell.left + inset, cell.top + inset, cell.right - inset,
                             cell.bottom - inset};
        if (inner.width() <= 0 || inner.height() <= 0)
            continue;
        Box* box = boxCreate(inner.left, inner.top, inner.width(), inner.height());
        PixPtr crop(box ? pixClipRectangle(gray, box, nullptr) : nullptr);
        boxDestroy(&box);
        if (!crop || !holds_ink(crop.get(), page.dpi))
            continue;
        ScannedPage found;
        found.dpi = page.dpi;
        // On failure the code is returned at once; lines added for earlier cells stay on the page.
        if (const int code = read(crop.get(), found, error))
            return code;
        for (auto& line : found.lines) {
            line.box = {line.box.left + inner.left, line.box.top + inner.top,
                        line.box.right + inner.left, line.box.bottom + inner.top};
            page.lines.push_back(std::move(line));
        }
    }
    return 0;
}

} // namespace ocrdoc

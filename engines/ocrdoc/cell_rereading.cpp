#include "ocrdoc/cell_rereading.h"

#include <algorithm>
#include <cmath>

#include "ocrdoc/page_image.h"
#include "ocrdoc/scanned_layout.h"
#include "pdf2office/ruled_tables.h"

namespace ocrdoc {
namespace {

constexpr float kDoubtful = 0.7f;     // below this a cell's reading is tried again
constexpr float kSure = 0.9f;         // a reading this confident needs no second size
constexpr double kInset = 1.0 / 50;   // inch kept away from the rules round a cell
constexpr double kLeastInk = 1.0 / 6; // inch: a cell with less ink than an eighth of a square
                                      // this wide holds specks only
constexpr double kMargin = 1.0 / 4;   // inch of white round a cell read alone
constexpr int kSpeck = 3;             // pixels: ink in smaller bits than this square is noise

int pixels(double points, double dpi) {
    return static_cast<int>(std::lround(points * dpi / 72));
}

bool holds_ink(Pix* cell, double dpi) {
    PixPtr binary = binary_of(cell);
    if (!binary)
        return false;
    PixPtr solid(pixOpenBrick(nullptr, binary.get(), kSpeck, kSpeck));
    l_int32 count = 0;
    if (!solid || pixCountPixels(solid.get(), &count, nullptr) != 0)
        return false;
    return count >= kLeastInk * dpi * kLeastInk * dpi / 8;
}

float lowest_confidence(const std::vector<ScannedLine>& lines) {
    float lowest = lines.empty() ? 0 : 1;
    for (const auto& l : lines)
        lowest = std::min(lowest, l.confidence);
    return lowest;
}

std::vector<size_t> lines_in(const ScannedPage& page, const PixelBox& cell) {
    std::vector<size_t> out;
    for (size_t i = 0; i < page.lines.size(); ++i) {
        const auto& b = page.lines[i].box;
        const int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
        if (x >= cell.left && x < cell.right && y >= cell.top && y < cell.bottom)
            out.push_back(i);
    }
    return out;
}

// One cell read alone: at its size, then at half size unless the first reading was sure
// (Tesseract's page analysis takes a lone "1.15" at 300 dpi for lines to remove, and reads it
// when it is smaller); the more confident reading, in page pixels. White paper round the cell
// keeps a word at the image's edge from being taken for a scrap.
int read_cell(Pix* crop, const PixelBox& inner, double dpi, const CellReader& read,
              std::vector<ScannedLine>& best, std::string& error) {
    const int margin = static_cast<int>(kMargin * dpi);
    PixPtr framed(pixAddBorder(crop, margin, 255));
    for (const float scale : {1.0f, 0.5f}) {
        if (!framed || (!best.empty() && lowest_confidence(best) >= kSure))
            break;
        PixPtr scaled(scale == 1.0f ? pixClone(framed.get())
                                    : pixScale(framed.get(), scale, scale));
        if (!scaled)
            break;
        ScannedPage found;
        found.dpi = dpi * scale;
        if (const int code = read(scaled.get(), found, error))
            return code;
        const auto to_page = [&](int v, int origin) {
            return origin - margin + static_cast<int>(std::lround(v / scale));
        };
        for (auto& line : found.lines)
            line.box = {to_page(line.box.left, inner.left), to_page(line.box.top, inner.top),
                        to_page(line.box.right, inner.left), to_page(line.box.bottom, inner.top)};
        if (!found.lines.empty() &&
            (best.empty() || lowest_confidence(found.lines) > lowest_confidence(best)))
            best = std::move(found.lines);
    }
    return 0;
}

} // namespace

std::vector<DoubtfulCell> doubtful_cells(const ScannedPage& page) {
    auto raw = raw_page_of(page);
    std::vector<DoubtfulCell> out;
    for (const auto& found : pdf2office::take_ruled_tables(raw.rules, raw.lines)) {
        const auto& grid = found.grid;
        for (const auto& c : grid.cells) {
            DoubtfulCell cell;
            cell.box = {pixels(grid.col_edges[c.col], page.dpi),
                        pixels(grid.row_edges[c.row], page.dpi),
                        pixels(grid.col_edges[c.col + c.col_span], page.dpi),
                        pixels(grid.row_edges[c.row + c.row_span], page.dpi)};
            cell.lines = lines_in(page, cell.box);
            cell.confidence = cell.lines.empty() ? 0 : 1;
            for (size_t i : cell.lines)
                cell.confidence = std::min(cell.confidence, page.lines[i].confidence);
            if (cell.confidence < kDoubtful)
                out.push_back(std::move(cell));
        }
    }
    return out;
}

int reread_doubtful_cells(Pix* gray, ScannedPage& page, const CellReader& read,
                          std::string& error) {
    const int inset = std::max(2, static_cast<int>(kInset * page.dpi));
    std::vector<bool> replaced(page.lines.size(), false);
    std::vector<ScannedLine> added;
    for (const auto& cell : doubtful_cells(page)) {
        const PixelBox inner{cell.box.left + inset, cell.box.top + inset, cell.box.right - inset,
                             cell.box.bottom - inset};
        if (inner.width() <= 0 || inner.height() <= 0)
            continue;
        Box* box = boxCreate(inner.left, inner.top, inner.width(), inner.height());
        PixPtr crop(box ? pixClipRectangle(gray, box, nullptr) : nullptr);
        boxDestroy(&box);
        if (!crop || !holds_ink(crop.get(), page.dpi))
            continue;
        std::vector<ScannedLine> best;
        if (const int code = read_cell(crop.get(), inner, page.dpi, read, best, error))
            return code;
        if (best.empty() || lowest_confidence(best) <= cell.confidence)
            continue;
        for (size_t i : cell.lines)
            replaced[i] = true;
        added.insert(added.end(), best.begin(), best.end());
    }
    std::vector<ScannedLine> kept;
    for (size_t i = 0; i < page.lines.size(); ++i)
        if (!replaced[i])
            kept.push_back(std::move(page.lines[i]));
    kept.insert(kept.end(), added.begin(), added.end());
    page.lines = std::move(kept);
    return 0;
}

} // namespace ocrdoc

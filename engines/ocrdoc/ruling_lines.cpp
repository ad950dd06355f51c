/*
 * Finds a page's table rules on its black-and-white image and paints them out of its grey image.
 * find_ruling_lines runs the same morphology twice, once across and once down, and each pass adds
 * the pixels of the lines it keeps to one shared ink mask. erase_ruling_lines grows that mask and
 * paints it white. The mask is kept only when at least one line was found, so erasing with an
 * empty result changes nothing.
 */
#include "ocrdoc/ruling_lines.h"

#include <algorithm>

namespace ocrdoc {
namespace {

constexpr double kShortestAcross = 0.4; // inch
constexpr double kShortestDown = 0.25;  // inch
constexpr double kThickest = 1.0 / 20;  // inch
constexpr int kLengthPerThickness = 8;
constexpr int kMend = 5; // pixels: gaps that noise makes in a line

// The runs in one direction, their pixels added to `ink`.
std::vector<RulingLine> runs(Pix* binary, bool horizontal, int length, int thickest, Pix* ink) {
    std::vector<RulingLine> found;
    // The closing runs along the line's direction only, so short breaks in a rule are bridged
    // without joining neighbouring rows or columns.
    PixPtr mended(horizontal ? pixCloseBrick(nullptr, binary, kMend, 1)
                             : pixCloseBrick(nullptr, binary, 1, kMend));
    if (!mended)
        return found;
    PixPtr opened(horizontal ? pixOpenBrick(nullptr, mended.get(), length, 1)
                             : pixOpenBrick(nullptr, mended.get(), 1, length));
    if (!opened)
        return found;
    BoxaPtr boxes(pixConnComp(opened.get(), nullptr, 8));
    const int count = boxes ? boxaGetCount(boxes.get()) : 0;
    for (int i = 0; i < count; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h) != 0)
            continue;
        const int along = horizontal ? w : h, across = horizontal ? h : w;
        // At 300 dpi across: length 120 and thickest 15. A 130 by 15 box passes, because 130 is at
        // least 8 × 15 = 120. A 130 by 16 box fails on thickness.
        if (along < length || across > thickest || along < kLengthPerThickness * across)
            continue;
        found.push_back({{x, y, x + w, y + h}, horizontal});
        // Copies only the opened image's set pixels inside the box into ink, not the whole box.
        pixRasterop(ink, x, y, w, h, PIX_PAINT, opened.get(), x, y);
    }
    return found;
}

} // namespace

RulingLines find_ruling_lines(Pix* binary, double dpi) {
    RulingLines result;
    if (binary == nullptr || pixGetDepth(binary) != 1)
        return result;
    PixPtr ink(pixCreate(pixGetWidth(binary), pixGetHeight(binary), 1));
    if (!ink)
        return result;
    // At 300 dpi this gives max(3, 15) = 15. The floor of 3 only matters below 60 dpi.
    const int thickest = std::max(3, static_cast<int>(kThickest * dpi));
    result.lines = runs(binary, true, static_cast<int>(kShortestAcross * dpi), thickest, ink.get());
    auto down = runs(binary, false, static_cast<int>(kShortestDown * dpi), thickest, ink.get());
    result.lines.insert(result.lines.end(), down.begin(), down.end());
    if (!result.lines.empty())
        result.ink = std::move(ink);
    return result;
}

void erase_ruling_lines(Pix* gray, const RulingLines& found) {
    if (gray == nullptr || !found.ink || pixGetDepth(gray) != 8)
        return;
    PixPtr grown(pixDilateBrick(nullptr, found.ink.get(), 5, 5));
    if (grown)
        pixPaintThroughMask(gray, grown.get(), 0, 0, 255);
}

} // namespace ocrdoc

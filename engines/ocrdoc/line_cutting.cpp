/*
 * Splits each recognised line that a vertical rule crosses into pieces at the crossings, sharing
 * out its characters by the ink between the rules. The page is binarised lazily, at the first
 * crossing line; for each such line the inked columns of its box are found, the span of ink in
 * each piece gives that piece's weight and box, and cut_line makes the pieces. Lines without
 * crossings, or for which no ink or no pieces come out, stay whole, and the order of lines is
 * kept.
 */
#include "ocrdoc/line_cutting.h"

#include <algorithm>
#include <vector>

#include "ocrdoc/page_image.h"
#include "ocrdoc/scanned_layout.h"

namespace ocrdoc {
namespace {

constexpr double kRuleRoom = 1.0 / 40; // inch each side of a rule where ink is not counted

// Which columns of the line's box hold ink.
std::vector<bool> inked_columns(Pix* binary, const PixelBox& box) {
    const int width = static_cast<int>(pixGetWidth(binary));
    const int height = static_cast<int>(pixGetHeight(binary));
    // One flag per column of the box; columns outside the image stay unmarked.
    std::vector<bool> inked(static_cast<size_t>(std::max(0, box.width())), false);
    const l_uint32* data = pixGetData(binary);
    const int words = pixGetWpl(binary);
    // Set bits of the 1 bpp image are ink; rows and columns outside the image are skipped.
    for (int y = std::max(0, box.top); y < std::min(height, box.bottom); ++y) {
        const l_uint32* row = data + static_cast<ptrdiff_t>(y) * words;
        for (int x = std::max(0, box.left); x < std::min(width, box.right); ++x)
            if (GET_DATA_BIT(row, x))
                inked[static_cast<size_t>(x - box.left)] = true;
    }
    return inked;
}

// The ink of each piece between the cuts: its width as the weight, its extent as the box.
void ink_of_pieces(const std::vector<bool>& inked, const ScannedLine& line,
                   const std::vector<int>& cuts, int room, std::vector<double>& weights,
                   std::vector<PixelBox>& boxes) {
    int left = line.box.left;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const int right = i < cuts.size() ? cuts[i] : line.box.right;
        // Worked: box 100 to 400, cuts at 200 and 300, room 7: the pieces look at 100–193, 207–293
        // and 307–400, the outer ends of the line untrimmed.
        const int from = i == 0 ? left : left + room;
        const int to = i < cuts.size() ? right - room : right;
        int first = -1, last = -1;
        for (int x = std::max(from, line.box.left); x < std::min(to, line.box.right); ++x) {
            if (inked[static_cast<size_t>(x - line.box.left)]) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        // The weight is the span from the first to the last inked column, gaps included; a piece
        // with no ink weighs 0 and gets an empty box.
        weights.push_back(first < 0 ? 0 : last - first + 1);
        boxes.push_back(first < 0 ? PixelBox{}
                                  : PixelBox{first, line.box.top, last + 1, line.box.bottom});
        left = right;
    }
}

} // namespace

void cut_lines_at_rules(Pix* gray, ScannedPage& page) {
    PixPtr binary;
    std::vector<ScannedLine> out;
    // 1/40 inch is 7 pixels at 300 dpi; never less than 1.
    const int room = std::max(1, static_cast<int>(kRuleRoom * page.dpi));
    for (auto& line : page.lines) {
        const auto cuts = crossing_rules(line, page.rules);
        // If binarising fails, this line stays whole and it is tried again at the next crossing
        // line.
        if (!cuts.empty() && !binary)
            binary = binary_of(gray);
        if (cuts.empty() || !binary) {
            out.push_back(std::move(line));
            continue;
        }
        std::vector<double> weights;
        std::vector<PixelBox> boxes;
        ink_of_pieces(inked_columns(binary.get(), line.box), line, cuts, room, weights, boxes);
        double ink = 0;
        for (double w : weights)
            ink += w;
        // With no ink at all cut_line is not called, as there would be nothing to share out.
        auto pieces = ink > 0 ? cut_line(line, cuts, weights, boxes) : std::vector<ScannedLine>{};
        if (pieces.empty()) {
            out.push_back(std::move(line)); // no ink found: the layout cuts by widths
            continue;
        }
        for (auto& p : pieces)
            out.push_back(std::move(p));
    }
    page.lines = std::move(out);
}

} // namespace ocrdoc

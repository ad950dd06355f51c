#include "recognition/reading_order.h"

#include <algorithm>
#include <leptonica/allheaders.h>
#include <limits>
#include <memory>

#include "recognition/page_image.h"

namespace recognition {
namespace {

Box box_of(const TextLine& line) {
    return {line.left, line.top, line.right, line.bottom};
}

int width_shared(const Box& a, const Box& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left);
}

int height_shared(const Box& a, const Box& b) {
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}

int middle(const Box& box) {
    return (box.top + box.bottom) / 2;
}

// On one row: they share at least half the height of the lower one.
bool same_row(const Box& a, const Box& b) {
    const int lower = std::min(a.bottom - a.top, b.bottom - b.top);
    return height_shared(a, b) * 2 >= lower;
}

// Whether `c` lies between a and b from top to bottom and spans both. Middles, not edges: line
// boxes of a turned page are taller than their text and may reach into a ruled line.
bool separates(const Box& c, const Box& a, const Box& b) {
    const int m = middle(c);
    return m > std::min(middle(a), middle(b)) && m < std::max(middle(a), middle(b)) &&
           width_shared(c, a) > 0 && width_shared(c, b) > 0;
}

bool comes_before(const Box& a, const Box& b, const std::vector<Box>& separators) {
    if (same_row(a, b))
        return a.right <= b.left || (width_shared(a, b) > 0 && a.left < b.left);
    if (width_shared(a, b) > 0)
        return middle(a) < middle(b);
    if (a.right > b.left)
        return false;
    for (const auto& c : separators)
        if (separates(c, a, b))
            return false;
    return true;
}

} // namespace

void put_in_reading_order(std::vector<TextLine>& lines, const std::vector<Box>& rules) {
    const size_t n = lines.size();
    std::vector<Box> boxes;
    for (const auto& line : lines)
        boxes.push_back(box_of(line));
    std::vector<Box> separators = boxes;
    separators.insert(separators.end(), rules.begin(), rules.end());

    std::vector<std::vector<size_t>> after(n);
    std::vector<size_t> waiting_for(n, 0);
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b)
            if (a != b && comes_before(boxes[a], boxes[b], separators)) {
                after[a].push_back(b);
                ++waiting_for[b];
            }

    // Lines whose predecessors are all placed, top first; a cycle (boxes that contradict each
    // other) is broken at its topmost line.
    std::vector<bool> placed(n, false);
    std::vector<TextLine> ordered;
    ordered.reserve(n);
    while (ordered.size() < n) {
        size_t pick = n;
        for (bool free_only : {true, false}) {
            for (size_t i = 0; i < n; ++i) {
                if (placed[i] || (free_only && waiting_for[i] != 0))
                    continue;
                if (pick == n || std::make_pair(boxes[i].top, boxes[i].left) <
                                     std::make_pair(boxes[pick].top, boxes[pick].left))
                    pick = i;
            }
            if (pick != n)
                break;
        }
        placed[pick] = true;
        for (const size_t next : after[pick])
            --waiting_for[next];
        ordered.push_back(std::move(lines[pick]));
    }
    lines = std::move(ordered);
}

std::vector<Box> find_rules(const GrayImage& page) {
    struct Deleter {
        void operator()(Pix* pix) const { pixDestroy(&pix); }
        void operator()(Boxa* boxes) const { boxaDestroy(&boxes); }
    };
    std::vector<Box> rules;
    const std::unique_ptr<Pix, Deleter> gray(to_pix(page));
    if (!gray)
        return rules;
    const std::unique_ptr<Pix, Deleter> dark(pixThresholdToBinary(gray.get(), 128));
    if (!dark)
        return rules;
    // Runs longer than any stroke of text (0.4 inch), kept even on a page turned by a few degrees.
    const int run = std::max(20, page.dpi * 2 / 5);
    const std::unique_ptr<Pix, Deleter> runs(pixOpenBrick(nullptr, dark.get(), run, 1));
    if (!runs)
        return rules;
    const std::unique_ptr<Boxa, Deleter> found(pixConnCompBB(runs.get(), 8));
    if (!found)
        return rules;
    for (int i = 0; i < boxaGetCount(found.get()); ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(found.get(), i, &x, &y, &w, &h) == 0 && w >= 2 * run && h * 8 <= w)
            rules.push_back({x, y, x + w, y + h});
    }
    return rules;
}

} // namespace recognition

#include "pdf2office/framed_blocks.h"

#include <algorithm>
#include <cctype>

namespace pdf2office {
namespace {

constexpr double kSnap = 2;       // points: rule ends that meet at a frame's corner
constexpr double kCovered = 0.8;  // share of a frame's side its vertical rules draw, at least
constexpr double kNarrowest = 20; // points: a frame is wider than a rule's thickness by far
constexpr double kMargin = 15;    // points: how far from its frame a line number stands, at most

// How much of [from, to] the vertical rules at x draw.
double drawn_down(const std::vector<rule_segment>& rules, double x, double from, double to) {
    std::vector<std::pair<double, double>> spans;
    for (const auto& r : rules)
        if (!r.horizontal && std::abs(r.area.cx() - x) <= kSnap)
            spans.emplace_back(std::max(from, r.area.y0), std::min(to, r.area.y1));
    std::sort(spans.begin(), spans.end());
    double drawn = 0, reach = from;
    for (const auto& [a, b] : spans) {
        const double start = std::max(a, reach);
        if (b > start) {
            drawn += b - start;
            reach = b;
        }
    }
    return drawn;
}

std::vector<box> frames_of(const std::vector<rule_segment>& rules) {
    std::vector<box> frames;
    for (const auto& top : rules) {
        if (!top.horizontal || top.area.width() < kNarrowest)
            continue;
        // The nearest rule below with the same ends closes the frame if both sides are drawn.
        const rule_segment* bottom = nullptr;
        for (const auto& r : rules)
            if (r.horizontal && r.area.cy() > top.area.cy() + kSnap &&
                std::abs(r.area.x0 - top.area.x0) <= kSnap &&
                std::abs(r.area.x1 - top.area.x1) <= kSnap &&
                (!bottom || r.area.cy() < bottom->area.cy()))
                bottom = &r;
        if (!bottom)
            continue;
        const double from = top.area.cy(), to = bottom->area.cy();
        const double need = kCovered * (to - from);
        if (drawn_down(rules, top.area.x0, from, to) >= need &&
            drawn_down(rules, top.area.x1, from, to) >= need)
            frames.push_back({top.area.x0, top.area.y0, top.area.x1, bottom->area.y1});
    }
    return frames;
}

bool inside(const box& frame, const box& b) {
    return b.cx() > frame.x0 && b.cx() < frame.x1 && b.cy() > frame.y0 && b.cy() < frame.y1;
}

bool line_number(const text_line& line) {
    const std::string text = line.text();
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first != std::string::npos && last - first < 4 &&
           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(first),
                       text.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                       [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

std::vector<item_block> framed_blocks(const std::vector<text_line>& lines,
                                      const std::vector<rule_segment>& rules) {
    auto frames = frames_of(rules);
    // Innermost frames only: a frame round another one holds no block of its own.
    std::erase_if(frames, [&](const box& f) {
        return std::any_of(frames.begin(), frames.end(), [&](const box& g) {
            return &g != &f && inside(f, g) && g.width() < f.width();
        });
    });
    std::vector<item_block> blocks;
    std::vector<bool> taken(lines.size(), false);
    for (const auto& frame : frames) {
        item_block block{frame, {}};
        for (size_t i = 0; i < lines.size(); ++i)
            if (!taken[i] && !lines[i].turned() && inside(frame, lines[i].area))
                block.items.push_back(i);
        if (block.items.empty())
            continue;
        for (size_t i : block.items)
            taken[i] = true;
        blocks.push_back(std::move(block));
    }
    // Numbers in a frame's margin, between its top and bottom, go with the nearest such frame
    // (numbers between two frames side by side stand closer to their own).
    for (size_t i = 0; i < lines.size(); ++i) {
        if (taken[i] || lines[i].turned() || !line_number(lines[i]))
            continue;
        const box& b = lines[i].area;
        item_block* nearest = nullptr;
        double best = kMargin;
        for (auto& block : blocks) {
            const box& f = block.area;
            if (b.cy() < f.y0 || b.cy() > f.y1)
                continue;
            const double apart = b.x1 <= f.x0 + 0.5   ? f.x0 - b.x1
                                 : b.x0 >= f.x1 - 0.5 ? b.x0 - f.x1
                                                      : kMargin + 1;
            if (apart <= best) {
                best = apart;
                nearest = &block;
            }
        }
        if (nearest)
            nearest->items.push_back(i);
    }
    for (auto& block : blocks)
        std::sort(block.items.begin(), block.items.end());
    return blocks;
}

} // namespace pdf2office

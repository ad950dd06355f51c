/*
 * Derives a Word page frame from PDF layouts: frame_of samples block edges, page tops and bottoms,
 * head and foot positions and line pitches from each upright page with blocks, weights the
 * samples, takes weighted quantiles of them and clamps each result. Page size comes from the first
 * such page; without any, the defaults are returned.
 */
#include "pdf2office/flow_frame.h"

#include <algorithm>
#include <utility>

#include "pdf2office/text_rules.h"

namespace pdf2office {
namespace {

constexpr double kLeast = 18; // points: the narrowest margin

// The value below which `share` of the weight lies.
double quantile(std::vector<std::pair<double, double>> values, double share) {
    if (values.empty())
        return 0;
    // Sorting by value first, then by weight, lets the running sum walk from the lowest value up;
    // e.g. {(10,1),(20,3)} at share 0.5 needs 2, so it returns 20.
    std::sort(values.begin(), values.end());
    double total = 0;
    for (const auto& v : values)
        total += v.second;
    double sum = 0;
    for (const auto& [value, weight] : values) {
        sum += weight;
        if (sum >= share * total)
            return value;
    }
    // Reached only if rounding keeps the sum below share times total.
    return values.back().first;
}

bool upright(const page_layout& p) {
    // Wider pages such as landscape slides are excluded.
    return p.width <= p.height * 1.1;
}

} // namespace

double content_bottom(const page_layout& page) {
    double bottom = 0;
    for (const auto& b : page.blocks)
        bottom = std::max(bottom, b.area().y1);
    return bottom;
}

flow_frame frame_of(const std::vector<page_layout>& pages) {
    flow_frame f;
    std::vector<std::pair<double, double>> lefts, rights, tops, bottoms, heads, feet, pitches,
        pitches_pt;
    double width = 0, height = 0;
    for (const auto& page : pages) {
        if (!upright(page) || page.blocks.empty())
            continue;
        width = width > 0 ? width : page.width;
        height = height > 0 ? height : page.height;
        double top = page.height;
        for (const auto& b : page.blocks) {
            const box at = b.area();
            top = std::min(top, at.y0);
            // Non-paragraph blocks count as much as 40 characters of text.
            double weight = 40; // a table or a picture
            if (b.type == block::kind::paragraph) {
                weight = static_cast<double>(char_count(b.text.text()));
                // The pitch can only be measured in a paragraph of two or more lines.
                if (b.text.line_count > 1 && b.text.pitch > 0 && b.text.size > 0) {
                    pitches.emplace_back(b.text.pitch / b.text.size, weight);
                    pitches_pt.emplace_back(b.text.pitch, weight);
                }
            }
            lefts.emplace_back(at.x0, weight);
            rights.emplace_back(at.x1, weight);
        }
        tops.emplace_back(top, 1);
        bottoms.emplace_back(content_bottom(page), 1);
        if (!page.head.empty())
            heads.emplace_back(page.head.front().front().area.y0, 1);
        if (!page.foot.empty())
            feet.emplace_back(page.height - page.foot.back().front().area.y1, 1);
    }
    if (lefts.empty())
        return f;
    // Taking the 10% quantile lets a few far-left blocks be ignored.
    f.left = std::clamp(quantile(lefts, 0.1), kLeast, width / 3);
    f.right = std::clamp(width - quantile(rights, 0.9), kLeast, width / 3);
    // The frame holds the text of every page: from the highest first line to the lowest last one,
    // and half a line below that, as the word processor's last line reaches below its descenders.
    const double line = pitches_pt.empty() ? 12 : quantile(pitches_pt, 0.5);
    f.top = std::clamp(quantile(tops, 0), kLeast, height / 4);
    // For example, a height of 842, a lowest block bottom at 780 and a 14-point line give 842 −
    // 780 − 7 = 55.
    f.bottom = std::clamp(height - quantile(bottoms, 1) - (0.5 * line), kLeast, height / 4);
    if (!heads.empty())
        f.header = std::clamp(quantile(heads, 0.5), 9.0, f.top);
    if (!feet.empty())
        f.footer = std::clamp(quantile(feet, 0.5), 9.0, f.bottom);
    if (!pitches.empty())
        f.pitch = std::clamp(quantile(pitches, 0.5), 1.0, 2.0);
    return f;
}

} // namespace pdf2office

#include "pdf2office/frame_order.h"

#include <map>
#include <optional>

namespace pdf2office {

namespace {

constexpr double kSlack = 1; // points around an area that still hold a line's centre
// Notes stand beside the text's column; narrower paragraphs side by side (a matrix read by
// columns, cells) are read as the PDF has them.
constexpr double kTextWidth = 0.4; // of the page's width

bool holds(const box& area, const text_line& line) {
    return line.area.cx() >= area.x0 - kSlack && line.area.cx() <= area.x1 + kSlack &&
           line.area.cy() >= area.y0 - kSlack && line.area.cy() <= area.y1 + kSlack;
}

// The smallest paragraph whose area holds the line: a paragraph's box may reach around smaller
// ones.
std::optional<size_t> paragraph_of(const page_layout& page, const text_line& line) {
    std::optional<size_t> found;
    double smallest = 0;
    for (size_t b = 0; b < page.blocks.size(); ++b) {
        const auto& item = page.blocks[b];
        const box at = item.area();
        const double size = at.width() * at.height();
        if (item.type == block::kind::paragraph && holds(at, line) && (!found || size < smallest)) {
            found = b;
            smallest = size;
        }
    }
    return found;
}

bool text_column(const page_layout& page, const block& b) {
    return b.type == block::kind::paragraph && b.area().width() >= kTextWidth * page.width;
}

// Left or right of every column of text on the page: a line that only stands apart from its
// neighbour (a line cut at a wide space) is not a note.
bool in_margin(const page_layout& page, const box& line) {
    for (const auto& b : page.blocks)
        if (text_column(page, b) && line.x0 < b.area().x1 && line.x1 > b.area().x0)
            return false;
    return true;
}

} // namespace

std::vector<size_t> frame_order(const page_layout& page) {
    const size_t count = page.lines.size();
    std::vector<std::optional<size_t>> part(count);
    std::map<size_t, std::pair<size_t, size_t>> span; // paragraph: its first and last line
    for (size_t i = 0; i < count; ++i) {
        part[i] = paragraph_of(page, page.lines[i]);
        if (part[i] && !span.emplace(*part[i], std::make_pair(i, i)).second)
            span[*part[i]].second = i;
    }
    // A line in the margin between two lines of a column of text waits for the paragraph's end.
    std::vector<std::vector<size_t>> after(count);
    std::vector<bool> moved(count, false);
    for (size_t i = 0; i < count; ++i) {
        if (!in_margin(page, page.lines[i].area))
            continue;
        for (const auto& [b, lines] : span) {
            if (part[i] != b && lines.first < i && i < lines.second &&
                text_column(page, page.blocks[b])) {
                after[lines.second].push_back(i);
                moved[i] = true;
                break;
            }
        }
    }
    std::vector<size_t> order;
    for (size_t i = 0; i < count; ++i) {
        if (!moved[i])
            order.push_back(i);
        order.insert(order.end(), after[i].begin(), after[i].end());
    }
    return order;
}

} // namespace pdf2office

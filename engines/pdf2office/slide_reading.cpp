#include "pdf2office/slide_reading.h"

#include <algorithm>

#include "pdf2office/reading_order.h"
#include "pdf2office/text_rules.h"

namespace pdf2office {
namespace {

constexpr size_t kMostWords = 3;    // a piece of a figure: a label, a matrix row, a formula
constexpr size_t kMostChars = 30;   // characters of a piece
constexpr size_t kLeastPieces = 3;  // pieces of a figure
constexpr double kNear = 6;         // em from a piece to the figure so far
constexpr double kTouch = 0.25;     // of the smaller height or width: an overlap that only touches
constexpr size_t kLongestRun = 400; // pieces looked at for one figure, so a slide stays quick

size_t words(const std::string& text) {
    size_t count = 0;
    bool in_word = false;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t';
        count += !blank && !in_word ? 1 : 0;
        in_word = !blank;
    }
    return count;
}

bool piece(const text_line& line) {
    if (line.turned())
        return false;
    const std::string text = line.text();
    const size_t n = words(text);
    return n >= 1 && n <= kMostWords && char_count(text) <= kMostChars;
}

bool near(const box& figure, const text_line& line) {
    const double em = std::max(1.0, line.size);
    const double dx = std::max({0.0, line.area.x0 - figure.x1, figure.x0 - line.area.x1});
    const double dy = std::max({0.0, line.area.y0 - figure.y1, figure.y0 - line.area.y1});
    return dx <= kNear * em && dy <= kNear * em;
}

// The figure's place overlaps the item's by more than a touch both ways: a line of a paragraph
// that a formula's tall box reaches into a little is not taken in.
bool takes_in(const box& figure, const box& item) {
    const double across = std::min(figure.x1, item.x1) - std::max(figure.x0, item.x0);
    const double down = std::min(figure.y1, item.y1) - std::max(figure.y0, item.y0);
    return across > kTouch * std::min(figure.width(), item.width()) &&
           down > kTouch * std::min(figure.height(), item.height());
}

// Two pieces level with each other and apart: the figure spreads across, not only down (a
// list of short items is read top to bottom by any order).
bool spreads_across(const std::vector<text_line>& lines, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i)
        for (size_t j = i + 1; j < end; ++j) {
            const box& a = lines[i].area;
            const box& b = lines[j].area;
            const double down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            if (down > 0.5 * std::min(a.height(), b.height()) && (a.x1 <= b.x0 || b.x1 <= a.x0))
                return true;
        }
    return false;
}

box extent(const std::vector<text_line>& lines, size_t first, size_t end) {
    box b = lines[first].area;
    for (size_t i = first + 1; i < end; ++i)
        b.add(lines[i].area);
    return b;
}

// The longest figure starting at lines[first] and ending before end; 0 when there is none.
size_t figure_length(const std::vector<text_line>& lines, const std::vector<box>& items,
                     size_t first, size_t end) {
    for (size_t last = end; last >= first + kLeastPieces; --last) {
        const box place = extent(lines, first, last);
        bool clear = true;
        for (size_t i = 0; i < items.size() && clear; ++i)
            clear = (i >= first && i < last) || !takes_in(place, items[i]);
        if (clear && spreads_across(lines, first, last))
            return last - first;
    }
    return 0;
}

} // namespace

std::vector<std::vector<size_t>> slide_figures(const std::vector<text_line>& lines,
                                               const std::vector<box>& items) {
    std::vector<std::vector<size_t>> figures;
    size_t i = 0;
    while (i < lines.size()) {
        if (!piece(lines[i])) {
            ++i;
            continue;
        }
        // The run of pieces the page wrote one after the other, each near those before it.
        size_t end = i + 1;
        box place = lines[i].area;
        while (end < lines.size() && end - i < kLongestRun && piece(lines[end]) &&
               near(place, lines[end])) {
            place.add(lines[end].area);
            ++end;
        }
        // Its longest start that takes in no other text; the rest is looked at again.
        const size_t length = figure_length(lines, items, i, end);
        if (length == 0) {
            ++i;
            continue;
        }
        figures.emplace_back();
        for (size_t k = i; k < i + length; ++k)
            figures.back().push_back(k);
        i += length;
    }
    return figures;
}

std::vector<std::vector<size_t>> slide_reading_order(const std::vector<text_line>& lines,
                                                     const std::vector<box>& items,
                                                     const std::vector<bool>& fixed_pitch) {
    const auto figures = slide_figures(lines, items);
    if (figures.empty())
        return reading_order(items, fixed_pitch);
    std::vector<int> figure_of(items.size(), -1);
    for (size_t f = 0; f < figures.size(); ++f)
        for (size_t i : figures[f])
            figure_of[i] = static_cast<int>(f);
    // Each figure one item where its first piece stands in the page's order.
    std::vector<box> folded;
    std::vector<bool> folded_pitch;
    std::vector<std::vector<size_t>> members;
    for (size_t i = 0; i < items.size(); ++i) {
        const bool fixed = i < fixed_pitch.size() && fixed_pitch[i];
        if (figure_of[i] < 0) {
            folded.push_back(items[i]);
            folded_pitch.push_back(fixed);
            members.push_back({i});
        } else if (figures[figure_of[i]].front() == i) {
            const auto& figure = figures[figure_of[i]];
            folded.push_back(extent(lines, figure.front(), figure.back() + 1));
            folded_pitch.push_back(fixed);
            members.push_back(figure);
        }
    }
    auto groups = reading_order(folded, fixed_pitch.empty() ? std::vector<bool>{} : folded_pitch);
    for (auto& group : groups) {
        std::vector<size_t> unfolded;
        for (size_t k : group)
            unfolded.insert(unfolded.end(), members[k].begin(), members[k].end());
        group = std::move(unfolded);
    }
    return groups;
}

} // namespace pdf2office

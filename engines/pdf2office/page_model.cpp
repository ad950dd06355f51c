/*
 * Geometry and text accessors for the page model: the union of two boxes, the text of a line,
 * paragraph or cell joined from its runs, the majority vote for monospace, the all-bold cell test
 * and a block's area picked by its kind.
 */
#include "pdf2office/page_model.h"

#include <algorithm>

namespace pdf2office {

// Grows this box corner by corner to the smallest box around both.
void box::add(const box& other) {
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

namespace {

std::string runs_text(const std::vector<run>& runs) {
    std::string text;
    for (const auto& r : runs)
        text += r.text;
    return text;
}

} // namespace

std::string text_line::text() const {
    return runs_text(runs);
}

bool text_line::monospace() const {
    size_t fixed = 0, all = 0;
    for (const auto& r : runs) {
        all += r.text.size();
        if (r.monospace)
            fixed += r.text.size();
    }
    // Counts UTF-8 bytes, not characters: 6 monospaced bytes of 10 give 12 > 10, true; 5 of 10 is
    // a tie and false, as is a line with no text.
    return all > 0 && fixed * 2 > all;
}

std::string paragraph::text() const {
    return runs_text(runs);
}

std::string table_cell::text() const {
    std::string text;
    for (const auto& p : paragraphs) {
        if (!text.empty())
            text += '\n';
        text += p.text();
    }
    return text;
}

bool table_cell::has_runs() const {
    return std::any_of(paragraphs.begin(), paragraphs.end(),
                       [](const paragraph& p) { return !p.runs.empty(); });
}

// Runs holding only blanks count neither way; a cell with no runs at all is not bold.
bool table_cell::bold() const {
    for (const auto& p : paragraphs)
        for (const auto& r : p.runs)
            if (!r.bold && r.text.find_first_not_of(' ') != std::string::npos)
                return false;
    return has_runs();
}

box block::area() const {
    switch (type) {
    case kind::paragraph:
        return text.area;
    case kind::table:
        return grid.area;
    case kind::picture:
        return image.area;
    }
    return {};
}

} // namespace pdf2office

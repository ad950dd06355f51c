#include "pdf2office/slide_text_fit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace pdf2office {
namespace {

constexpr double kGap = 0.5;      // points kept free between two boxes
constexpr double kOverlap = 0.5;  // less than this is touching, not overlapping
constexpr double kSmallest = 0.4; // text is never made smaller than this

// Line spacing of the text on the page: the lines' pitch, never tighter than the type.
double pitch_of(const slide_text& t) {
    return std::max(t.area.height() / std::max(1, t.lines), t.size * 1.1);
}

bool rows_meet(const box& a, const box& b) {
    return a.y0 < b.y1 && b.y0 < a.y1;
}

bool columns_meet(const box& a, const box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1;
}

// Texts whose places overlap on the page (a superscript over the next line, say, or the rows of
// a matrix whose line boxes reach a tenth of a point into each other) are parted along the
// shorter overlap, each keeping its side of the middle.
void part_overlaps(std::vector<box>& frames, const std::vector<slide_text>& texts) {
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j) {
            box& a = frames[i];
            box& b = frames[j];
            const double across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
            const double down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            if (across <= 0 || down <= 0 || (texts[i].fixed && texts[j].fixed))
                continue;
            box& upper = a.cy() <= b.cy() ? a : b;
            box& lower = a.cy() <= b.cy() ? b : a;
            box& left = a.cx() <= b.cx() ? a : b;
            box& right = a.cx() <= b.cx() ? b : a;
            if (down <= across) {
                const double middle = (std::max(a.y0, b.y0) + std::min(a.y1, b.y1)) / 2;
                upper.y1 = std::min(upper.y1, middle);
                lower.y0 = std::max(lower.y0, middle);
            } else {
                const double middle = (std::max(a.x0, b.x0) + std::min(a.x1, b.x1)) / 2;
                left.x1 = std::min(left.x1, middle);
                right.x0 = std::max(right.x0, middle);
            }
        }
}

// How far frame i may reach to the right (or left, with toward_left) before it meets another.
double reach_across(const std::vector<box>& frames, size_t i, double wanted, bool toward_left) {
    const box& f = frames[i];
    for (size_t j = 0; j < frames.size(); ++j) {
        const box& o = frames[j];
        if (j == i || !rows_meet(f, o))
            continue;
        if (!toward_left && o.x0 >= f.x1 - kOverlap)
            wanted = std::min(wanted, o.x0 - kGap);
        else if (toward_left && o.x1 <= f.x0 + kOverlap)
            wanted = std::max(wanted, o.x1 + kGap);
    }
    return toward_left ? std::min(wanted, f.x0) : std::max(wanted, f.x1);
}

double reach_down(const std::vector<box>& frames, size_t i, double wanted) {
    const box& f = frames[i];
    for (size_t j = 0; j < frames.size(); ++j) {
        const box& o = frames[j];
        if (j != i && columns_meet(f, o) && o.y0 >= f.y1 - kOverlap)
            wanted = std::min(wanted, o.y0 - kGap);
    }
    return std::max(wanted, f.y1);
}

// The frame a text would like: room for the substitute's longer lines on the side its alignment
// lets it grow, and for its lines at their pitch.
box wanted_frame(const slide_text& t, double width, double height) {
    const double grow = t.area.width() * (t.wider - 1) + t.size * 0.5;
    box want = t.area;
    if (t.align == alignment::left) {
        want.x1 += grow;
    } else if (t.align == alignment::right) {
        want.x0 -= grow;
    } else {
        want.x0 -= grow / 2;
        want.x1 += grow / 2;
    }
    want.y1 = std::max(want.y1, t.area.y0 + pitch_of(t) * t.lines + t.size * 0.25);
    want.x0 = std::max(0.0, want.x0);
    want.x1 = std::min(width, want.x1);
    want.y1 = std::min(height, want.y1);
    return want;
}

bool crosses(const box& a, const box& b) {
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > kOverlap &&
           std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > kOverlap;
}

bool holds(const box& area, const text_line& line) {
    return area.x0 <= line.area.cx() && line.area.cx() <= area.x1 && area.y0 <= line.area.cy() &&
           line.area.cy() <= area.y1;
}

std::string first_word(const std::string& text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find(' ', start) - start);
}

} // namespace

double likely_widening(const std::vector<run>& runs) {
    static const char* const kInstalled[] = {"Liberation", "DejaVu",          "Noto",
                                             "Arial",      "Times New Roman", "Courier New"};
    size_t known = 0, all = 0;
    for (const auto& r : runs) {
        all += r.text.size();
        for (const char* family : kInstalled)
            if (r.font.rfind(family, 0) == 0) {
                known += r.text.size();
                break;
            }
    }
    return known * 2 >= all ? 1.08 : 1.3;
}

std::vector<std::vector<size_t>> lines_apart(const page_layout& page, bool ends_joined) {
    const auto& blocks = page.blocks;
    std::vector<std::vector<size_t>> out(blocks.size());
    std::vector<bool> crossing(blocks.size(), false);
    size_t joined = blocks.size();
    for (size_t i = blocks.size(); ends_joined && i-- > 0;)
        if (blocks[i].type == block::kind::paragraph) {
            joined = i;
            break;
        }
    bool any = joined < blocks.size();
    if (any)
        crossing[joined] = true;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].type != block::kind::paragraph)
            continue;
        for (size_t j = 0; j < blocks.size() && !crossing[i]; ++j)
            crossing[i] = j != i && crosses(blocks[i].text.area, blocks[j].area());
        any = any || crossing[i];
    }
    if (!any)
        return out;
    for (size_t l = 0; l < page.lines.size(); ++l) {
        const auto& line = page.lines[l];
        const std::string word = first_word(line.text());
        if (line.turned() || word.empty())
            continue;
        size_t owner = blocks.size();
        for (size_t i = 0; i < blocks.size(); ++i) {
            const auto& p = blocks[i].text;
            if (blocks[i].type == block::kind::paragraph && holds(p.area, line) &&
                p.text().find(word) != std::string::npos &&
                (owner == blocks.size() ||
                 p.area.width() * p.area.height() <
                     blocks[owner].text.area.width() * blocks[owner].text.area.height()))
                owner = i;
        }
        if (owner < blocks.size() && crossing[owner])
            out[owner].push_back(l);
    }
    // Line by line only where the lines found hold the paragraph's text: nothing may be lost
    // (the joined paragraph holds more than its lines: the rest is on the next page).
    for (size_t i = 0; i < blocks.size(); ++i) {
        size_t found = 0;
        for (size_t l : out[i])
            found += page.lines[l].text().size();
        if (i != joined && found < blocks[i].text.text().size() * 9 / 10)
            out[i].clear();
    }
    return out;
}

std::vector<size_t> centred_lines(const page_layout& page, const paragraph& p) {
    constexpr double kSlack = 2.5; // points between the middles of centred lines
    if (p.line_count < 2 || p.kind == paragraph_kind::bullet_item ||
        p.kind == paragraph_kind::numbered_item)
        return {};
    const std::string text = p.text();
    std::vector<size_t> held;
    size_t found = 0;
    double least = p.area.x1, most = p.area.x0;
    for (size_t l = 0; l < page.lines.size(); ++l) {
        const auto& line = page.lines[l];
        const std::string word = first_word(line.text());
        if (line.turned() || word.empty() || !holds(p.area, line) ||
            text.find(word) == std::string::npos)
            continue;
        if (!held.empty() &&
            std::fabs(line.area.cx() - page.lines[held.front()].area.cx()) > kSlack)
            return {};
        held.push_back(l);
        found += line.text().size();
        least = std::min(least, line.area.x0);
        most = std::max(most, line.area.x0);
    }
    // Nothing may be lost: the lines found hold the paragraph's text.
    if (held.size() < 2 || most - least <= 0.5 * std::max(1.0, p.size) ||
        found < text.size() * 9 / 10)
        return {};
    return held;
}

std::vector<size_t> lines_outside(const page_layout& page, const std::vector<box>& areas) {
    std::vector<size_t> out;
    for (size_t l = 0; l < page.lines.size(); ++l) {
        const auto& line = page.lines[l];
        if (line.turned() || line.runs.empty() || first_word(line.text()).empty())
            continue;
        if (std::none_of(areas.begin(), areas.end(),
                         [&line](const box& area) { return holds(area, line); }))
            out.push_back(l);
    }
    return out;
}

std::vector<fitted_text> fit_slide_text(const std::vector<slide_text>& texts, double width,
                                        double height) {
    std::vector<box> frames;
    std::vector<box> wanted;
    for (const auto& t : texts) {
        box f = t.area;
        f.x0 = std::clamp(f.x0, 0.0, width);
        f.x1 = std::clamp(f.x1, f.x0, width);
        f.y0 = std::clamp(f.y0, 0.0, height);
        f.y1 = std::clamp(f.y1, f.y0, height);
        frames.push_back(f);
        wanted.push_back(t.fixed ? f : wanted_frame(t, width, height));
    }
    part_overlaps(frames, texts);
    // Sideways in two halves, so that two texts facing each other across a gap share it; then
    // down, with the widths settled.
    for (const double share : {0.5, 1.0})
        for (size_t i = 0; i < frames.size(); ++i) {
            if (texts[i].fixed)
                continue;
            box& f = frames[i];
            const double right = f.x1 + (wanted[i].x1 - f.x1) * share;
            const double left = f.x0 + (wanted[i].x0 - f.x0) * share;
            f.x1 = reach_across(frames, i, right, false);
            f.x0 = reach_across(frames, i, left, true);
        }
    // Centred text stays centred on its place; right-aligned text still short of room takes it
    // on its right too (the alignment read from the page may be wrong, and a shift to the right
    // is better than smaller type). Left-aligned text never moves left of its place.
    for (size_t i = 0; i < frames.size(); ++i) {
        if (texts[i].fixed)
            continue;
        box& f = frames[i];
        if (texts[i].align == alignment::center) {
            const double middle = texts[i].area.cx();
            const double half = std::max(0.0, std::min(middle - f.x0, f.x1 - middle));
            f.x0 = middle - half;
            f.x1 = middle + half;
        }
        const double short_by = texts[i].area.width() * texts[i].wider - f.width();
        if (short_by > 0 && texts[i].align == alignment::right)
            f.x1 = reach_across(frames, i, std::min(width, f.x1 + short_by), false);
    }
    for (size_t i = 0; i < frames.size(); ++i)
        if (!texts[i].fixed)
            frames[i].y1 = reach_down(frames, i, wanted[i].y1);

    std::vector<fitted_text> out;
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto& t = texts[i];
        fitted_text fit;
        fit.frame = frames[i];
        if (!t.fixed) {
            const double need_width = t.area.width() * t.wider;
            const double need_height = pitch_of(t) * t.lines;
            double scale = 1;
            if (need_width > 0)
                scale = std::min(scale, fit.frame.width() / need_width);
            if (need_height > 0)
                scale = std::min(scale, fit.frame.height() / need_height);
            fit.scale = std::max(kSmallest, scale);
            fit.pitch = pitch_of(t) * fit.scale;
        }
        out.push_back(fit);
    }
    return out;
}

} // namespace pdf2office

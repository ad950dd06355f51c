#include "ocrdoc/scanned_layout.h"

#include <algorithm>
#include <cmath>

#include "pdf2office/page_analysis.h"
#include "pdf2office/paragraphs.h"

namespace ocrdoc {
namespace {

// A recognised line's box runs from the tops of its tallest letters to the bottoms of its
// descenders: measured on Tesseract's boxes of Helvetica and Courier, 0.94 em.
constexpr double kEmPerLineBox = 0.95;
// Lines up to this much taller than the body's are body text that happens to hold taller letters.
constexpr double kBodyTolerance = 1.25;
// Taller lines within this ratio of each other share a size (one heading level).
constexpr double kHeadingCluster = 1.3;
// Lines that tell the body's height: long enough to hold ascenders and descenders.
constexpr size_t kLongLine = 12;
// Below this confidence a line is specks or a picture rather than text.
constexpr float kLeastConfidence = 0.15f;
// Short pieces need more: a speck read as "." or "'" has few characters and little confidence.
constexpr float kLeastShortConfidence = 0.4f;
constexpr size_t kShortLine = 3;
// Share of a line's height a rule must pass on each side to cut it.
constexpr double kCutMargin = 0.5;

std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            n = 4;
        else if (lead >= 0xE0)
            n = 3;
        else if (lead >= 0xC0)
            n = 2;
        out.push_back(text.substr(i, std::min(n, text.size() - i)));
        i += n;
    }
    return out;
}

std::string joined(const std::vector<std::string>& chars, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i)
        out += chars[i];
    while (!out.empty() && out.front() == ' ')
        out.erase(out.begin());
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

bool is_text(const ScannedLine& line) {
    const auto count = characters(line.text).size();
    if (line.text.find_first_not_of(" \t") == std::string::npos)
        return false;
    return line.confidence >= kLeastConfidence &&
           (count > kShortLine || line.confidence >= kLeastShortConfidence);
}

// x positions where vertical rules cross the line's middle, well inside its box.
std::vector<int> cuts_of(const ScannedLine& line, const std::vector<RulingLine>& rules) {
    const PixelBox& b = line.box;
    const int middle = (b.top + b.bottom) / 2;
    const int margin = static_cast<int>(kCutMargin * b.height());
    std::vector<int> cuts;
    for (const auto& r : rules) {
        const int x = (r.box.left + r.box.right) / 2;
        if (!r.horizontal && r.box.top <= middle && r.box.bottom > middle && x > b.left + margin &&
            x < b.right - margin)
            cuts.push_back(x);
    }
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// The character index nearest to `at` of the line's width, moved to a blank close by.
size_t split_index(const std::vector<std::string>& chars, size_t from, double share) {
    const size_t n = chars.size();
    const auto target =
        std::min(n, static_cast<size_t>(std::lround(share * static_cast<double>(n))));
    const size_t reach = std::max<size_t>(2, n / 6);
    for (size_t d = 0; d <= reach; ++d) {
        if (target >= from + d && target - d < n && chars[target - d] == " ")
            return target - d;
        if (target + d < n && target + d >= from && chars[target + d] == " ")
            return target + d;
    }
    return std::max(from, target);
}

// A line cut where vertical rules cross it, by the rules' widths: each piece's share of the
// characters is its share of the line's width.
std::vector<ScannedLine> pieces_of(const ScannedLine& line, const std::vector<RulingLine>& rules) {
    const auto cuts = cuts_of(line, rules);
    if (cuts.empty())
        return {line};
    std::vector<double> widths;
    int left = line.box.left;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const int right = i < cuts.size() ? cuts[i] : line.box.right;
        widths.push_back(right - left);
        left = right;
    }
    return cut_line(line, cuts, widths);
}

pdf2office::text_line text_line_of(const ScannedLine& piece, double size, double scale) {
    pdf2office::text_line line;
    line.area = {piece.box.left * scale, piece.box.top * scale, piece.box.right * scale,
                 piece.box.bottom * scale};
    line.baseline = line.area.y1 - 0.2 * line.area.height();
    line.size = size;
    pdf2office::run r;
    r.text = piece.text;
    r.size = size;
    line.runs.push_back(std::move(r));
    return line;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const size_t at = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

// Half points, as the writers and the heading rules compare sizes.
double rounded(double size) {
    return std::max(1.0, std::round(size * 2) / 2);
}

} // namespace

std::vector<int> crossing_rules(const ScannedLine& line, const std::vector<RulingLine>& rules) {
    return cuts_of(line, rules);
}

std::vector<ScannedLine> cut_line(const ScannedLine& line, const std::vector<int>& cuts,
                                  const std::vector<double>& weights,
                                  const std::vector<PixelBox>& boxes) {
    const auto chars = characters(line.text);
    double total = 0;
    for (double w : weights)
        total += std::max(0.0, w);
    std::vector<ScannedLine> out;
    size_t from = 0;
    double before = 0;
    int left = line.box.left;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const int right = i < cuts.size() ? cuts[i] : line.box.right;
        before += i < weights.size() ? std::max(0.0, weights[i]) : 0;
        const size_t to =
            i < cuts.size() && total > 0 ? split_index(chars, from, before / total) : chars.size();
        ScannedLine piece{
            joined(chars, from, to), {left, line.box.top, right, line.box.bottom}, line.confidence};
        if (i < boxes.size() && boxes[i].width() > 0)
            piece.box = boxes[i];
        if (!piece.text.empty())
            out.push_back(std::move(piece));
        from = to;
        left = right;
    }
    return out;
}

std::vector<double> line_sizes(const std::vector<ScannedLine>& lines, double dpi) {
    const double points_per_pixel = 72.0 / dpi;
    std::vector<double> heights, long_heights;
    for (const auto& l : lines) {
        heights.push_back(l.box.height() * points_per_pixel);
        if (characters(l.text).size() >= kLongLine)
            long_heights.push_back(heights.back());
    }
    const double body = median(long_heights.empty() ? heights : long_heights);
    // Taller lines in clusters, each taking its tallest member's size.
    std::vector<size_t> tall;
    for (size_t i = 0; i < heights.size(); ++i)
        if (heights[i] > kBodyTolerance * body)
            tall.push_back(i);
    std::sort(tall.begin(), tall.end(),
              [&](size_t a, size_t b) { return heights[a] < heights[b]; });
    std::vector<double> sizes(heights.size(), rounded(body / kEmPerLineBox));
    for (size_t first = 0; first < tall.size();) {
        size_t last = first;
        while (last + 1 < tall.size() &&
               heights[tall[last + 1]] <= kHeadingCluster * heights[tall[first]])
            ++last;
        const double size = rounded(heights[tall[last]] / kEmPerLineBox);
        for (size_t i = first; i <= last; ++i)
            sizes[tall[i]] = size;
        first = last + 1;
    }
    return sizes;
}

pdf2office::raw_page raw_page_of(const ScannedPage& page) {
    const double dpi = page.dpi > 0 ? page.dpi : 300;
    const double scale = 72.0 / dpi;
    pdf2office::raw_page raw;
    raw.number = page.number;
    raw.width = page.width * scale;
    raw.height = page.height * scale;
    std::vector<ScannedLine> text;
    for (const auto& l : page.lines)
        if (is_text(l) && l.box.width() > 0 && l.box.height() > 0)
            text.push_back(l);
    const auto sizes = line_sizes(text, dpi);
    for (size_t i = 0; i < text.size(); ++i)
        for (const auto& piece : pieces_of(text[i], page.rules))
            raw.lines.push_back(text_line_of(piece, sizes[i], scale));
    for (const auto& r : page.rules)
        raw.rules.push_back(
            {{r.box.left * scale, r.box.top * scale, r.box.right * scale, r.box.bottom * scale},
             r.horizontal});
    return raw;
}

std::vector<pdf2office::page_layout> layout_of(const std::vector<ScannedPage>& pages) {
    std::vector<pdf2office::page_layout> out;
    for (const auto& p : pages)
        out.push_back(pdf2office::analyse_page(raw_page_of(p)));
    pdf2office::classify_paragraphs(out);
    return out;
}

} // namespace ocrdoc

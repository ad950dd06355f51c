#include "pdf2office/paragraphs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>

#include "pdf2office/page_furniture.h"
#include "pdf2office/text_rules.h"

namespace pdf2office {
namespace {

constexpr double kParagraphGap = 1.3;   // line pitches: a wider step starts a paragraph
constexpr double kWidestPitch = 1.7;    // em: wider line steps are paragraph gaps
constexpr double kSizeChange = 0.12;    // relative size change that starts a paragraph
constexpr double kIndent = 0.9;         // em: first-line indent
constexpr double kHeadingSize = 1.12;   // relative to body text
constexpr size_t kLongestHeading = 200; // characters
constexpr int kDeepestHeading = 3;
constexpr double kOffset = 3;       // em from the column's left edge before alignment counts
constexpr double kAlignSlack = 2.5; // points

bool all_bold(const text_line& line) {
    for (const auto& r : line.runs)
        if (!r.bold && !r.text.empty() && r.text != " ")
            return false;
    return true;
}

double median_pitch(const std::vector<text_line>& lines) {
    std::vector<double> steps;
    for (size_t i = 1; i < lines.size(); ++i) {
        const double step = lines[i].baseline - lines[i - 1].baseline;
        if (step > 0 && std::fabs(lines[i].size - lines[i - 1].size) < 0.5)
            steps.push_back(step / std::max(1.0, lines[i].size));
    }
    if (steps.empty())
        return 1.25;
    // A low quantile: the steps inside paragraphs outnumber the gaps between them on a full
    // page, but not in a short run of list items or headings.
    const size_t at = steps.size() * 3 / 10;
    std::nth_element(steps.begin(), steps.begin() + at, steps.end());
    return std::clamp(steps[at], 1.0, kWidestPitch);
}

// Width of the first word of a line, from its average character width.
double first_word_width(const text_line& line) {
    const std::string text = line.text();
    const size_t chars = std::max<size_t>(1, char_count(text));
    const double per_char = line.area.width() / static_cast<double>(chars);
    if (is_cjk(first_char(text)))
        return per_char;
    const auto space = text.find(' ');
    const size_t word = space == std::string::npos ? chars : char_count(text.substr(0, space));
    return per_char * static_cast<double>(word);
}

bool starts_paragraph(const text_line& prev, const text_line& next, double pitch, double right,
                      bool prev_is_item_start) {
    const double em = std::max(1.0, std::max(prev.size, next.size));
    if (next.baseline - prev.baseline > kParagraphGap * pitch * prev.size + 0.5)
        return true;
    if (next.baseline <= prev.baseline - 0.5 * em) // out of order: a new piece of text
        return true;
    if (std::fabs(next.size - prev.size) > kSizeChange * std::max(prev.size, next.size))
        return true;
    if (all_bold(prev) != all_bold(next))
        return true;
    if (match_list_marker(next.text()).kind != list_marker::none)
        return true;
    if (has_leader(prev.text())) // an entry of a table of contents
        return true;
    if (next.area.x0 > prev.area.x0 + kIndent * em && !prev_is_item_start)
        return true;
    return right - prev.area.x1 > first_word_width(next) + em;
}

// Centred or right-aligned against the column, when clearly set off from its left edge.
alignment alignment_of(const paragraph& p, double left, double right) {
    const double em = std::max(1.0, p.size);
    if (p.area.x0 - left < kOffset * em)
        return alignment::left;
    if (std::fabs(p.area.cx() - (left + right) / 2) < kAlignSlack)
        return alignment::center;
    if (std::fabs(p.area.x1 - right) < kAlignSlack)
        return alignment::right;
    return alignment::left;
}

// Pieces of one row, cut apart at a wide gap (a heading's number and title, an entry and its
// page number, columns of code): one line of one paragraph. So is a note mark set apart after
// the last word: a short piece in smaller type, raised less than half the line's size.
bool same_row(const text_line& prev, const text_line& next) {
    const double em = std::max(1.0, std::max(prev.size, next.size));
    if (next.area.x0 < prev.area.x1 - 0.5)
        return false;
    if (std::fabs(next.baseline - prev.baseline) < 0.3 * em)
        return true;
    const double raised = prev.baseline - next.baseline;
    return next.size <= 0.8 * prev.size && raised > 0 && raised < 0.5 * prev.size &&
           next.area.x0 - prev.area.x1 < 1.5 * prev.size && char_count(next.text()) <= 3;
}

// row_before: the piece left of `line` on its row, when the line goes on that row.
void append_line(paragraph& p, const text_line& line, const text_line* row_before = nullptr) {
    if (p.runs.empty()) {
        p.runs = line.runs;
        p.area = line.area;
        p.size = line.size;
        p.line_count = 1;
        p.first_baseline = p.last_baseline = line.baseline;
        return;
    }
    auto& last = p.runs.back().text;
    if (row_before) {
        // A wide gap stays a tab; a narrow one is a word space.
        const double em = std::max(1.0, line.size);
        if (line.area.x0 - row_before->area.x1 > 3 * em)
            last += '\t';
        else if (!last.empty() && last.back() != ' ')
            last += ' ';
        p.runs.insert(p.runs.end(), line.runs.begin(), line.runs.end());
        p.area.add(line.area);
        return;
    }
    // The mean step; lines in another column or out of order have no say.
    const double step = line.baseline - p.last_baseline;
    if (step > 0 && step < 3 * std::max(1.0, p.size)) {
        p.pitch = p.pitch > 0 ? p.pitch + ((step - p.pitch) / p.line_count) : step;
    }
    p.last_baseline = line.baseline;
    const auto join = join_of(last, line.runs.empty() ? "" : line.runs.front().text);
    if (join == line_join::drop_hyphen)
        last.pop_back();
    else if (join == line_join::space)
        last += ' ';
    p.runs.insert(p.runs.end(), line.runs.begin(), line.runs.end());
    p.area.add(line.area);
    ++p.line_count;
}

// Runs of the same style, once lines are joined.
void merge_runs(paragraph& p) {
    std::vector<run> merged;
    for (auto& r : p.runs) {
        if (!merged.empty() && merged.back().font == r.font && merged.back().size == r.size &&
            merged.back().bold == r.bold && merged.back().italic == r.italic &&
            merged.back().color == r.color && merged.back().superscript == r.superscript)
            merged.back().text += r.text;
        else if (!r.text.empty())
            merged.push_back(std::move(r));
    }
    p.runs = std::move(merged);
}

double body_size(const std::vector<page_layout>& pages) {
    std::map<double, size_t> chars_by_size;
    for (const auto& page : pages)
        for (const auto& b : page.blocks)
            if (b.type == block::kind::paragraph)
                for (const auto& r : b.text.runs)
                    chars_by_size[std::round(r.size * 2) / 2] += char_count(r.text);
    double best = 0;
    size_t most = 0;
    for (const auto& [size, count] : chars_by_size)
        if (count > most) {
            most = count;
            best = size;
        }
    return best;
}

bool bold_heading(const paragraph& p) {
    const std::string text = p.text();
    if (p.line_count > 1 || char_count(text) > 80 || text.empty())
        return false;
    for (const auto& r : p.runs)
        if (!r.bold && r.text.find_first_not_of(' ') != std::string::npos)
            return false;
    const int last = last_char(text);
    const bool has_letter = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || std::isalpha(static_cast<unsigned char>(c));
    });
    return has_letter && last != '.' && last != ',' && last != ':' && last != 0x3002;
}

void strip_marker(paragraph& p) {
    const auto marker = match_list_marker(p.text());
    if (marker.kind == list_marker::none || marker.length >= p.text().size())
        return;
    p.kind = marker.kind == list_marker::bullet ? paragraph_kind::bullet_item
                                                : paragraph_kind::numbered_item;
    p.level = marker.number;
    size_t drop = marker.length;
    for (auto& r : p.runs) {
        const size_t n = std::min(drop, r.text.size());
        r.text.erase(0, n);
        drop -= n;
        if (drop == 0)
            break;
    }
    std::erase_if(p.runs, [](const run& r) { return r.text.empty(); });
}

bool ends_sentence(const paragraph& p) {
    const std::string text = p.text();
    const int last = last_char(text);
    static const int kEnds[] = {'.',    '!',    '?',    ':',    ';',    '"',    ')',    0x3002,
                                0xFF01, 0xFF1F, 0xFF1A, 0xFF1B, 0x201D, 0xFF09, 0x300D, 0x300F};
    return std::find(std::begin(kEnds), std::end(kEnds), last) != std::end(kEnds);
}

bool all_bold(const paragraph& p) {
    for (const auto& r : p.runs)
        if (!r.bold && r.text.find_first_not_of(' ') != std::string::npos)
            return false;
    return true;
}

// A paragraph that a column or page end cut: the first part stops mid-sentence and the rest
// goes on in the same style, in lower case (or in CJK after CJK).
bool continues(const paragraph& before, const paragraph& after) {
    if (before.kind != paragraph_kind::body || after.kind != paragraph_kind::body ||
        before.preformatted || after.preformatted || before.runs.empty() || after.runs.empty() ||
        ends_sentence(before) || std::fabs(before.size - after.size) > 0.6 ||
        all_bold(before) != all_bold(after))
        return false;
    const int next = first_char(after.text());
    const int last = last_char(before.text());
    return (next > 0 && next < 128 && std::islower(next)) || (is_cjk(last) && is_cjk(next));
}

void join_paragraphs(paragraph& into, paragraph&& more) {
    auto& last = into.runs.back().text;
    const auto join = join_of(last, more.runs.front().text);
    if (join == line_join::drop_hyphen)
        last.pop_back();
    else if (join == line_join::space)
        last += ' ';
    into.runs.insert(into.runs.end(), more.runs.begin(), more.runs.end());
    into.line_count += more.line_count;
    into.last_baseline = more.last_baseline;
    if (into.pitch <= 0)
        into.pitch = more.pitch;
    merge_runs(into);
}

void join_across_columns(page_layout& page) {
    std::vector<block> kept;
    for (auto& b : page.blocks) {
        const bool joined = !kept.empty() && kept.back().type == block::kind::paragraph &&
                            b.type == block::kind::paragraph &&
                            b.text.area.cy() < kept.back().text.area.cy() &&
                            continues(kept.back().text, b.text);
        if (joined)
            join_paragraphs(kept.back().text, std::move(b.text));
        else
            kept.push_back(std::move(b));
    }
    page.blocks = std::move(kept);
}

void join_across_pages(std::vector<page_layout>& pages) {
    for (size_t i = 1; i < pages.size(); ++i) {
        auto& before = pages[i - 1].blocks;
        auto& after = pages[i].blocks;
        if (before.empty() || after.empty() || before.back().type != block::kind::paragraph ||
            after.front().type != block::kind::paragraph ||
            pages[i].number != pages[i - 1].number + 1 ||
            pages[i].width > pages[i].height * 1.1 || // a slide stands alone
            !continues(before.back().text, after.front().text))
            continue;
        join_paragraphs(before.back().text, std::move(after.front().text));
        after.erase(after.begin());
        pages[i].continues = true;
    }
}

} // namespace

std::vector<paragraph> paragraphs_of(const std::vector<text_line>& lines, bool code_apart,
                                     bool rows_apart) {
    std::vector<paragraph> out;
    const double pitch = median_pitch(lines);
    // The column's right edge: where most full lines end, so one overfull line (a long word
    // sticking out into the margin) does not make every other line look short.
    std::vector<double> ends;
    for (const auto& l : lines)
        if (!l.runs.empty())
            ends.push_back(l.area.x1);
    std::sort(ends.begin(), ends.end());
    const double full = ends.empty() ? 0 : ends[ends.size() * 8 / 10];
    const double right = ends.empty() ? 0 : ends.back();
    bool item_start = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].runs.empty())
            continue;
        const bool code = code_apart && lines[i].monospace();
        const bool row = !rows_apart && !out.empty() && same_row(lines[i - 1], lines[i]);
        if (!row && (out.empty() || code || out.back().preformatted ||
                     starts_paragraph(lines[i - 1], lines[i], pitch, full, item_start))) {
            out.emplace_back();
            out.back().preformatted = code;
            item_start = match_list_marker(lines[i].text()).kind != list_marker::none;
        } else if (!row) {
            item_start = false;
        }
        append_line(out.back(), lines[i], row ? &lines[i - 1] : nullptr);
    }
    double left = right;
    for (const auto& l : lines)
        left = std::min(left, l.area.x0);
    for (auto& p : out) {
        merge_runs(p);
        p.align = alignment_of(p, left, right);
    }
    return out;
}

void classify_paragraphs(std::vector<page_layout>& pages, bool join_pages) {
    settle_furniture(pages);
    for (auto& page : pages)
        join_across_columns(page);
    if (join_pages)
        join_across_pages(pages);
    const double body = body_size(pages);
    std::vector<double> heading_sizes;
    for (auto& page : pages)
        for (auto& b : page.blocks)
            if (b.type == block::kind::paragraph && body > 0 &&
                b.text.size >= kHeadingSize * body && char_count(b.text.text()) <= kLongestHeading)
                heading_sizes.push_back(std::round(b.text.size * 2) / 2);
    std::sort(heading_sizes.begin(), heading_sizes.end(), std::greater<>());
    heading_sizes.erase(std::unique(heading_sizes.begin(), heading_sizes.end()),
                        heading_sizes.end());
    for (auto& page : pages) {
        for (auto& b : page.blocks) {
            if (b.type != block::kind::paragraph)
                continue;
            auto& p = b.text;
            // An entry of a table of contents is neither a heading nor a list item, whatever
            // its weight and number: headings keep with the next paragraph and chain the page.
            if (has_leader(p.text()))
                continue;
            const double size = std::round(p.size * 2) / 2;
            const auto at = std::find(heading_sizes.begin(), heading_sizes.end(), size);
            if (at != heading_sizes.end() && char_count(p.text()) <= kLongestHeading) {
                p.kind = paragraph_kind::heading;
                p.level = std::min<int>(kDeepestHeading,
                                        static_cast<int>(at - heading_sizes.begin()) + 1);
            } else if (body > 0 && size >= body - 0.25 && bold_heading(p)) {
                p.kind = paragraph_kind::heading;
                p.level =
                    std::min<int>(kDeepestHeading, static_cast<int>(heading_sizes.size()) + 1);
            } else {
                strip_marker(p);
            }
        }
    }
}

} // namespace pdf2office

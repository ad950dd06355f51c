#include "pdf2office/page_furniture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include "pdf2office/paragraphs.h"
#include "pdf2office/text_rules.h"

namespace pdf2office {
namespace {

constexpr double kHeadBand = 0.15;  // of the page height: where heads stand
constexpr double kFootBand = 0.25;  // and feet (a letter page's layout printed on A4 ends high)
constexpr size_t kBandRows = 2;     // rows of a head or a foot, at most
constexpr double kApart = 1.0;      // sizes of white between furniture and text, at least
constexpr double kNoteSize = 0.85;  // footnotes are set this much smaller than the text, at most
constexpr double kNoteBottom = 0.6; // footnotes start below this share of the page height
constexpr size_t kMarkBytes = 4;    // a line this long at most may be a bare mark or page number

double text_size(const std::vector<text_line>& lines) {
    std::map<double, size_t> chars;
    for (const auto& l : lines)
        chars[std::round(l.size * 2) / 2] += l.text().size();
    double best = 0;
    size_t most = 0;
    for (const auto& [size, n] : chars)
        if (n > most) {
            most = n;
            best = size;
        }
    return best;
}

// Lines on one baseline, left to right.
std::vector<std::vector<text_line>> rows_of(std::vector<text_line> lines) {
    std::sort(lines.begin(), lines.end(), [](const text_line& a, const text_line& b) {
        return a.baseline != b.baseline ? a.baseline < b.baseline : a.area.x0 < b.area.x0;
    });
    std::vector<std::vector<text_line>> rows;
    for (auto& l : lines) {
        if (rows.empty() ||
            std::fabs(rows.back().front().baseline - l.baseline) > 0.3 * std::max(1.0, l.size))
            rows.emplace_back();
        rows.back().push_back(std::move(l));
    }
    for (auto& row : rows)
        std::sort(row.begin(), row.end(),
                  [](const text_line& a, const text_line& b) { return a.area.x0 < b.area.x0; });
    return rows;
}

bool mark_char(int c) {
    static const int kMarks[] = {'*', 0x2217, 0x2020, 0x2021, 0xA7, 0xB6, 0x2016, 0xB9, 0xB2, 0xB3};
    return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

// A line that opens a footnote: a mark set smaller than the note's text (or alone on a line of
// its own, smaller than the page's text), or a note symbol.
bool opens_note(const text_line& line, double body) {
    if (line.runs.empty())
        return false;
    const auto& first = line.runs.front();
    const int c = first_char(first.text);
    if (mark_char(c))
        return true;
    const bool short_mark = c > 0 && c < 128 && std::isalnum(c) && first.text.size() <= 3;
    if (line.runs.size() == 1)
        return short_mark && line.size < 0.7 * body;
    return short_mark && first.size < 0.85 * line.size;
}

// Takes the row or two of lines nearest the top (or bottom) edge when white space sets them
// apart from the rest of the page's text and they stand in the outer band of the page.
// A horizontal rule above the line and one below it, both reaching across it: a table's row.
bool between_rules(const text_line& line, const std::vector<rule_segment>& rules) {
    bool above = false, below = false;
    for (const auto& r : rules) {
        if (!r.horizontal || r.area.x0 > line.area.cx() || r.area.x1 < line.area.cx())
            continue;
        above = above || r.area.cy() <= line.area.cy();
        below = below || r.area.cy() > line.area.cy();
    }
    return above && below;
}

std::vector<text_line> take_band(std::vector<text_line>& lines,
                                 const std::vector<rule_segment>& rules, double height, bool top) {
    std::vector<size_t> order;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].turned())
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return top ? lines[a].baseline < lines[b].baseline : lines[a].baseline > lines[b].baseline;
    });
    if (order.size() < 2)
        return {};
    const auto outer = [&](const text_line& l) { return top ? l.area.y0 : -l.area.y1; };
    const auto inner = [&](const text_line& l) { return top ? l.area.y1 : -l.area.y0; };
    size_t taken = 0, rows = 0;
    double edge = inner(lines[order[0]]), size = 0, row_baseline = -1e9;
    const double body = text_size(lines);
    while (taken < order.size()) {
        const auto& l = lines[order[taken]];
        const bool same_row = std::fabs(l.baseline - row_baseline) < 0.3 * std::max(1.0, l.size);
        if (taken > 0 && !same_row && outer(l) - edge >= kApart * std::max(size, l.size))
            break; // white space: the rest is the page's text
        // A footnote right over the page number ends the foot: the notes are taken apart.
        if (!top && taken > 0 && !same_row && opens_note(l, body) && l.text().size() > kMarkBytes)
            break;
        if (!same_row && ++rows > kBandRows)
            return {};
        if ((top ? l.area.y1 : height - l.area.y0) > (top ? kHeadBand : kFootBand) * height ||
            between_rules(l, rules))
            return {};
        row_baseline = same_row ? row_baseline : l.baseline;
        edge = std::max(edge, inner(l));
        size = std::max(size, l.size);
        ++taken;
    }
    if (taken == order.size())
        return {};
    // A footnote at the foot of a page without a page number is no running foot.
    for (size_t k = 0; k < taken; ++k)
        if (!top && opens_note(lines[order[k]], body))
            return {};
    std::vector<bool> in_band(lines.size(), false);
    for (size_t k = 0; k < taken; ++k)
        in_band[order[k]] = true;
    std::vector<text_line> band, rest;
    for (size_t i = 0; i < lines.size(); ++i)
        (in_band[i] ? band : rest).push_back(std::move(lines[i]));
    lines = std::move(rest);
    return band;
}

// Small type at the foot of the text, the first of it opening a note, white above it.
std::vector<text_line> take_notes(std::vector<text_line>& lines, double height) {
    const double body = text_size(lines);
    if (body <= 0 || lines.size() < 3)
        return {};
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return lines[a].baseline > lines[b].baseline; });
    size_t count = 0, opening = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const auto& l = lines[order[k]];
        if (l.size > kNoteSize * body || l.area.y0 < height * kNoteBottom)
            break;
        count = k + 1;
        if (opens_note(l, body))
            opening = count;
    }
    if (opening == 0 || opening == order.size())
        return {};
    std::vector<bool> taken(lines.size(), false);
    for (size_t k = 0; k < opening; ++k)
        taken[order[k]] = true;
    std::vector<text_line> notes, rest;
    for (size_t i = 0; i < lines.size(); ++i)
        (taken[i] ? notes : rest).push_back(std::move(lines[i]));
    lines = std::move(rest);
    std::sort(notes.begin(), notes.end(), [](const text_line& a, const text_line& b) {
        return a.baseline != b.baseline ? a.baseline < b.baseline : a.area.x0 < b.area.x0;
    });
    return notes;
}

std::string row_text(const std::vector<text_line>& row) {
    std::string text;
    for (const auto& piece : row) {
        if (!text.empty())
            text += ' ';
        text += piece.text();
    }
    return text;
}

// Digits and blanks aside, lower case: "Chapter 2 — 14" and "Chapter 3 — 15" are one key.
std::string furniture_key(const std::string& text) {
    std::string key;
    for (unsigned char c : text)
        if (!std::isdigit(c) && !std::isspace(c))
            key += static_cast<char>(std::tolower(c));
    return key;
}

bool has_page_number(const std::vector<text_line>& row) {
    return std::any_of(row.begin(), row.end(),
                       [](const text_line& piece) { return page_number_text(piece.text()); });
}

void put_back(page_layout& page, std::vector<std::vector<text_line>>& rows, bool top) {
    std::vector<block> blocks;
    for (auto& row : rows)
        for (auto& p : paragraphs_of(row)) {
            block b;
            b.text = std::move(p);
            blocks.push_back(std::move(b));
        }
    rows.clear();
    page.blocks.insert(top ? page.blocks.begin() : page.blocks.end(),
                       std::make_move_iterator(blocks.begin()),
                       std::make_move_iterator(blocks.end()));
}

} // namespace

void take_furniture(std::vector<text_line>& lines, const std::vector<rule_segment>& rules,
                    page_layout& page) {
    if (page.width > page.height * 1.1) // slides keep their text where it is
        return;
    page.head = rows_of(take_band(lines, rules, page.height, true));
    page.foot = rows_of(take_band(lines, rules, page.height, false));
    // A note's lines that the paragraph rules set apart go back to the note they continue.
    for (auto& p : paragraphs_of(take_notes(lines, page.height))) {
        if (!page.notes.empty() && note_mark(p).empty()) {
            auto& into = page.notes.back();
            auto& last = into.runs.back().text;
            if (join_of(last, p.runs.front().text) == line_join::space && last.back() != ' ')
                last += ' ';
            into.runs.insert(into.runs.end(), p.runs.begin(), p.runs.end());
            into.size = std::max(into.size, p.size); // a mark alone on its line is smaller
            into.area.add(p.area);
            into.last_baseline = p.last_baseline;
            into.line_count += p.line_count;
            continue;
        }
        page.notes.push_back(std::move(p));
    }
}

void settle_furniture(std::vector<page_layout>& pages) {
    std::map<std::string, size_t> seen; // key -> pages it stands on
    for (const auto& page : pages) {
        std::vector<std::string> keys;
        for (const auto* band : {&page.head, &page.foot})
            for (const auto& row : *band) {
                keys.push_back(furniture_key(row_text(row)));
                if (row.size() > 1) // a book's title beside a section title that changes
                    for (const auto& piece : row)
                        if (const auto key = furniture_key(piece.text()); key.size() >= 3)
                            keys.push_back(key);
            }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const auto& k : keys)
            ++seen[k];
    }
    for (auto& page : pages) {
        for (bool top : {true, false}) {
            auto& band = top ? page.head : page.foot;
            std::vector<std::vector<text_line>> kept, back;
            for (auto& row : band) {
                const auto comes_back = [&](const std::string& key) {
                    return !key.empty() && seen[key] > 1;
                };
                bool furniture = has_page_number(row) || comes_back(furniture_key(row_text(row)));
                for (const auto& piece : row) {
                    const auto key = furniture_key(piece.text());
                    furniture = furniture || (row.size() > 1 && key.size() >= 3 && comes_back(key));
                }
                (furniture ? kept : back).push_back(std::move(row));
            }
            band = std::move(kept);
            put_back(page, back, top);
        }
    }
}

bool page_number_text(std::string_view text) {
    std::string t;
    for (unsigned char c : text)
        if (!std::isspace(c) && c != '-' && c != '|')
            t += static_cast<char>(std::tolower(c));
    for (const std::string_view word : {"page", "seite", "pagina", "p."})
        if (t.starts_with(word))
            t.erase(0, word.size());
    if (t.empty())
        return false;
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 4 &&
               std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    for (const std::string_view sep : {"/", "of", "von"})
        if (const auto at = t.find(sep); at != std::string::npos && at > 0)
            return digits(t.substr(0, at)) && digits(t.substr(at + sep.size()));
    if (digits(t))
        return true;
    return t.size() <= 5 && t.find_first_not_of("ivxl") == std::string::npos;
}

std::string note_mark(const paragraph& note) {
    if (note.runs.empty())
        return {};
    const auto& first = note.runs.front();
    const int c = first_char(first.text);
    if (mark_char(c)) {
        size_t len = 1;
        while (len < first.text.size() &&
               (static_cast<unsigned char>(first.text[len]) & 0xC0) == 0x80)
            ++len;
        return first.text.substr(0, len);
    }
    std::string mark = first.text;
    while (!mark.empty() && mark.back() == ' ')
        mark.pop_back();
    if (first.size < 0.85 * note.size && !mark.empty() && mark.size() <= 3 && note.runs.size() > 1)
        return mark;
    return {};
}

} // namespace pdf2office

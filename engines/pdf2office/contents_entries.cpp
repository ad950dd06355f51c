/*
 * Rejoins table-of-contents entries that were split into separate level lines. Around each line
 * holding a dot leader, it gathers the lines on the same baseline. It widens that span left over a
 * title and a heading number, and right over a page number, when each gap is small enough in ems
 * of the leader line's size, then merges the span into its leftmost piece. Absorbed pieces are
 * only flagged during the loop, so indices stay valid, and are dropped at the end.
 */
#include "pdf2office/contents_entries.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "pdf2office/text_rules.h"

namespace pdf2office {
namespace {

// With a 10-point leader line one em is 10 points, so a title may sit up to 60 points to its left,
// a heading number 40 points before its title, and the page number 30 points to its right.
constexpr double kTitleGap = 6;    // em between a title and the dots that follow it
constexpr double kNumberGap = 4;   // em between a heading number and its title
constexpr double kPageGap = 3;     // em between the dots and the page number
constexpr size_t kLongestPage = 5; // characters of a page number ("xviii", "123")

// Accepts up to five characters, either all digits or all lowercase roman letters: "xviii" and
// "123" pass, while "XII" and "12a" fail.
bool page_number(std::string_view text) {
    return !text.empty() && text.size() <= kLongestPage &&
           (std::all_of(text.begin(), text.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
            std::all_of(text.begin(), text.end(), [](char c) {
                return std::string_view("ivxlc").find(c) != std::string_view::npos;
            }));
}

// A heading number: "3", "12.4", "A", "G.1".
bool heading_number(std::string_view text) {
    if (text.empty() || text.size() > 8)
        return false;
    size_t digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c))
            ++digits;
        else if (!(c == '.' || (i == 0 && std::isupper(c))))
            return false;
    }
    // Without any digit only a single character passes, so "A" is accepted while "A." is not.
    return digits > 0 || text.size() == 1;
}

// Pieces on the baseline of lines[at], left to right.
std::vector<size_t> row_of(const std::vector<text_line>& lines, size_t at) {
    std::vector<size_t> row;
    // Baselines closer than 0.4 em match, which is 4 points for a 10-point line. Lines already
    // merged away are still listed here, so the caller checks them.
    const double tolerance = 0.4 * std::max(1.0, lines[at].size);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].turned() && std::fabs(lines[i].baseline - lines[at].baseline) < tolerance)
            row.push_back(i);
    std::sort(row.begin(), row.end(),
              [&](size_t a, size_t b) { return lines[a].area.x0 < lines[b].area.x0; });
    return row;
}

double gap(const text_line& left, const text_line& right) {
    return right.area.x0 - left.area.x1;
}

void append(text_line& into, const text_line& more) {
    if (!into.runs.empty() && !more.runs.empty())
        into.runs.back().text += ' ';
    into.runs.insert(into.runs.end(), more.runs.begin(), more.runs.end());
    into.area.add(more.area);
}

} // namespace

void join_contents_entries(std::vector<text_line>& lines) {
    std::vector<bool> gone(lines.size(), false);
    for (size_t at = 0; at < lines.size(); ++at) {
        if (gone[at] || lines[at].turned() || !has_leader(lines[at].text()))
            continue;
        const auto row = row_of(lines, at);
        const auto k = static_cast<size_t>(std::find(row.begin(), row.end(), at) - row.begin());
        const double em = std::max(1.0, lines[at].size);
        size_t first = k, last = k;
        // A piece that begins with a dot is a leader without its title, so only then is the piece
        // to its left taken in as the title.
        const bool bare = lines[at].text().front() == '.';
        if (bare && first > 0 && !gone[row[first - 1]] &&
            gap(lines[row[first - 1]], lines[at]) < kTitleGap * em)
            --first;
        if (first > 0 && !gone[row[first - 1]] && heading_number(lines[row[first - 1]].text()) &&
            gap(lines[row[first - 1]], lines[row[first]]) < kNumberGap * em)
            --first;
        if (last + 1 < row.size() && !gone[row[last + 1]] &&
            page_number(lines[row[last + 1]].text()) &&
            gap(lines[at], lines[row[last + 1]]) < kPageGap * em)
            ++last;
        if (first == last)
            continue;
        text_line entry = lines[row[first]];
        for (size_t j = first + 1; j <= last; ++j) {
            append(entry, lines[row[j]]);
            gone[row[j]] = true;
        }
        // The merged entry takes the leftmost piece's slot. When the leader piece was not
        // leftmost, it is flagged gone along with the rest.
        lines[row[first]] = std::move(entry);
    }
    std::vector<text_line> kept;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!gone[i])
            kept.push_back(std::move(lines[i]));
    lines = std::move(kept);
}

} // namespace pdf2office

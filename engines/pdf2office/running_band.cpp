/*
 * Finds the running head or foot that a document's pages share. shared_running_band places each
 * band line left, centre or right against its page's text edges. Per place, it counts how many
 * pages carry each piece (keyed by its text without digits or blanks) and how many carry a lone
 * page number. Kept pieces keep their first page's form, with a changing number turned into
 * kPageField. The result points into the pages' lines, so the pages must outlive it.
 */
#include "pdf2office/running_band.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "pdf2office/page_furniture.h"

namespace pdf2office {
namespace {

bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The digit runs of a text: where each starts and how long it is.
std::vector<std::pair<std::size_t, std::size_t>> digit_runs(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (is_digit(text[i])) {
            std::size_t end = i;
            while (end < text.size() && is_digit(text[end]))
                ++end;
            runs.emplace_back(i, end - i);
            // Jumping to end is sound because text[end] is no digit and the loop's ++i steps past
            // it; "3 / 31" gives (0,1) and (4,2).
            i = end;
        }
    return runs;
}

// A piece's text without digits or blanks: the same piece on every page.
std::string piece_key(const std::string& text) {
    // "Page 3" and "Page 12" both give "Page", so one piece is matched across pages.
    std::string key;
    for (char c : text)
        if (!is_digit(c) && !std::isspace(static_cast<unsigned char>(c)))
            key += c;
    return key;
}

struct seen_piece {
    int pages = 0;
    band_piece first;  // as on the first page it stands on
    std::string other; // its text on a page where its digits differ
};

} // namespace

std::size_t band_place(const text_line& piece, double left, double right) {
    // With edges 0 and 500 a piece is centred when its middle lies within 250 ± 50; otherwise it
    // is left when it starts before 150.
    if (std::fabs(piece.area.cx() - ((left + right) / 2)) < 0.1 * (right - left))
        return 1;
    return piece.area.x0 < left + (0.3 * (right - left)) ? 0 : 2;
}

std::string with_page_field(std::string text, const std::string& other) {
    const auto mine = digit_runs(text), theirs = digit_runs(other);
    // An empty other has no runs, so a piece whose text never changed comes back as it is.
    if (mine.empty() || mine.size() != theirs.size())
        return text;
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (text.compare(mine[i].first, mine[i].second, other, theirs[i].first, theirs[i].second) !=
            0)
            return text.replace(mine[i].first, mine[i].second, 1, kPageField);
    return text;
}

running_band shared_running_band(const std::vector<page_layout>& pages, bool head,
                                 const text_edges& edges) {
    std::array<std::map<std::string, seen_piece>, 3> seen;
    std::array<int, 3> with_text{}, with_number{};
    int with_band = 0;
    running_band band;
    for (const auto& page : pages) {
        const auto& rows = head ? page.head : page.foot;
        if (rows.empty())
            continue;
        ++with_band;
        const auto [left, right] = edges(page);
        // Keys are collected per page, so a piece standing twice on one page counts once.
        std::array<std::set<std::string>, 3> keys;
        std::array<bool, 3> number{};
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (const auto& line : rows[r]) {
                const std::size_t place = band_place(line, left, right);
                const std::string text = line.text();
                if (page_number_text(text)) {
                    number[place] = true;
                    // This is the first lone number met on any page, whatever place is chosen
                    // below.
                    if (!band.number_piece)
                        band.number_piece = &line;
                    continue;
                }
                const std::string key = piece_key(text);
                if (key.empty() || !keys[place].insert(key).second)
                    continue;
                auto& entry = seen[place][key];
                // A later page whose digits differ supplies the text that with_page_field
                // compares.
                if (entry.pages++ == 0)
                    entry.first = {place, r, &line, text};
                else if (entry.other.empty() && text != entry.first.text)
                    entry.other = text;
            }
        for (std::size_t p = 0; p < 3; ++p) {
            with_text[p] += keys[p].empty() ? 0 : 1;
            with_number[p] += number[p] ? 1 : 0;
        }
    }
    // A piece is kept when it stands on at least two in five band pages (4 of 10) and on every
    // page with text in its place.
    for (std::size_t p = 0; p < 3; ++p)
        for (const auto& [key, entry] : seen[p])
            if (entry.pages * 5 >= with_band * 2 && entry.pages == with_text[p]) {
                band.pieces.push_back(entry.first);
                band.pieces.back().text = with_page_field(entry.first.text, entry.other);
            }
    std::sort(band.pieces.begin(), band.pieces.end(), [](const band_piece& a, const band_piece& b) {
        return a.row != b.row ? a.row < b.row : a.line->area.x0 < b.line->area.x0;
    });
    // The place with the most pages numbered there wins if it reaches two in five; on a tie the
    // earlier place stays.
    for (std::size_t p = 0; p < 3; ++p)
        if (with_number[p] * 5 >= with_band * 2 &&
            (band.number_place == kNoPlace || with_number[band.number_place] < with_number[p]))
            band.number_place = p;
    if (band.number_place == kNoPlace)
        band.number_piece = nullptr;
    return band;
}

} // namespace pdf2office

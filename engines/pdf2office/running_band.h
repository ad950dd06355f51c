#pragma once
// The running head (or foot) that the pages of a document share, for writers that have one
// header for every page (Word's header and footer, a workbook's print header and footer).
//
// A piece stays when it comes back in its place (left, centre or right of the text) on two pages
// in five and on every page with text in that place, digits aside: a section title that changes
// would stand wrong over the other sections' pages. A lone page number goes where most pages have
// it; a number inside a piece that differs from page to page ("Page 3", "– 3 –", "3 / 31")
// becomes the page number too, so every printed page shows its own.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// In a piece's text: where the page number stands.
inline constexpr char kPageField = '\x01';
inline constexpr std::size_t kNoPlace = 3;

struct band_piece {
    std::size_t place = 0;           // 0 left, 1 centre, 2 right
    std::size_t row = 0;             // row of the band, counted from its top
    const text_line* line = nullptr; // as on the first page it stands on
    std::string text;                // its text, kPageField where the page number stands
};

struct running_band {
    std::vector<band_piece> pieces;          // by row, then left to right
    std::size_t number_place = kNoPlace;     // where the lone page number stands
    const text_line* number_piece = nullptr; // a lone page number, for its look
};

// The left and right edges of the text on a page, which the places are taken against.
using text_edges = std::function<std::pair<double, double>(const page_layout&)>;

// Place of a piece: centred on the text, near its left edge, or right.
std::size_t band_place(const text_line& piece, double left, double right);

running_band shared_running_band(const std::vector<page_layout>& pages, bool head,
                                 const text_edges& edges);

// `text` with the first number that differs from `other`'s (which has as many numbers) replaced
// by kPageField; unchanged otherwise.
std::string with_page_field(std::string text, const std::string& other);

} // namespace pdf2office

#pragma once
// Where the text boxes of an editable slide stand and how large their text is, so that no two
// boxes overlap and no text runs out of its box into a neighbour's.
//
// The installed font that stands in for a PDF's font often sets the same words wider and with
// more leading than the original. Each paragraph's box may therefore grow beyond the paragraph's
// place on the page, into the free space around it (right for left-aligned text, both ways for
// centred text, left for right-aligned text, and down), but never into another box's place: a
// title over a subtitle, author names side by side, or a side note beside its paragraph keep to
// their own room. Text whose room is smaller than the text is likely to need is made smaller.

#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

struct slide_text {
    box area; // the text's place on the page
    alignment align = alignment::left;
    double size = 0;     // the paragraph's type size in points
    int lines = 1;       // lines it has on the page
    bool fixed = false;  // a table cell: keeps its area, but others keep out of it
    double wider = 1.15; // how much longer the office is likely to set the text (see below)
};

// How much longer an office is likely to set runs than the PDF did: little for the families
// every machine here has (Liberation, DejaVu, Noto, and the faces they stand in for), much for
// the rest, which the office replaces with a wide sans face.
double likely_widening(const std::vector<run>& runs);

struct fitted_text {
    box frame;        // the text box, overlapping no other frame
    double scale = 1; // for the type sizes: at most 1
    double pitch = 0; // line spacing in points, after the scale
};

// A paragraph whose place takes in another text's place (lines the reading joined across a
// gap, so that its box spans text that is not its own) is better set line by line. For each
// block of the page: the page's lines (indices into page.lines, top to bottom) of a paragraph
// that crosses another block's place; empty for the other blocks. A line belongs to the smallest
// paragraph whose place holds its middle and whose text holds its first word. With ends_joined
// (the page's last paragraph goes on over the page end and holds the next page's part too), the
// last paragraph is set line by line as well, so each slide shows only its own page's text.
std::vector<std::vector<size_t>> lines_apart(const page_layout& page, bool ends_joined);

// The lines of a paragraph of a slide (indices into page.lines, top to bottom) when two or more
// of them, of different widths, stand on one middle and hold the paragraph's text: a title or an
// affiliation centred on the slide, which the column's left edge made look left-aligned. Such a
// paragraph is set centred and keeps the page's line ends, as the office's wider substitute font
// would break its lines elsewhere. Empty for other paragraphs.
std::vector<size_t> centred_lines(const page_layout& page, const paragraph& p);

// The page's level lines whose middle lies in none of the areas: text that would otherwise be on
// no slide (the start of a paragraph that the page before took in).
std::vector<size_t> lines_outside(const page_layout& page, const std::vector<box>& areas);

// One answer for each text, in the same order. Frames stay on the page (width by height).
std::vector<fitted_text> fit_slide_text(const std::vector<slide_text>& texts, double width,
                                        double height);

} // namespace pdf2office

#pragma once
// Keeping a positioned line of text on one line when the word processor draws it with another
// font. A keep-layout document names the PDF's fonts; where a font is not installed, the word
// processor substitutes one (on Linux, fontconfig's choice), and that one is often wider. The line
// is measured in the substitute and, where it would run past the width it had in the PDF,
// condensed: tighter character spacing first, then narrower glyphs, then a smaller size.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// How the runs of one line are condensed; the same for every run of the line.
struct line_fit {
    double spacing = 0;     // points added after each character (negative: condensed)
    int scale = 100;        // glyph widths in percent of their own
    double size_factor = 1; // sizes multiplied by this
    bool fitted() const { return spacing != 0 || scale != 100 || size_factor != 1; }
};

// Widths of text in the font this machine draws a family with: the font fontconfig matches for
// the family, weight and slant (as LibreOffice asks it), its advance widths read with MuPDF.
// Characters the font lacks count one em when they are CJK, half an em otherwise.
// Threads: an object belongs to one thread at a time; it owns its MuPDF context and its fonts.
class text_measure {
public:
    text_measure();
    ~text_measure();
    text_measure(const text_measure&) = delete;
    text_measure& operator=(const text_measure&) = delete;

    // Width in points of the run's text at its size; nothing when no font can be had.
    std::optional<double> width(const run& r);

private:
    struct fonts;
    std::unique_ptr<fonts> fonts_;
};

// The fit that brings a line's runs within `room` points: none when they fit already or cannot be
// measured. Spacing condenses by at most 0.05 em, glyph widths go down to 50%, and the size
// shrinks only past that.
line_fit fit_line(const std::vector<run>& runs, double room, text_measure& measure);

// The runs with the fit's size applied (sizes in whole half points, as Word stores them).
std::vector<run> fitted_runs(const std::vector<run>& runs, const line_fit& fit);

// The run properties that carry the fit's spacing and scale, in the order Word reads them: after
// the colour, before the size. Empty when there are none.
std::string fit_properties(const line_fit& fit);

} // namespace pdf2office

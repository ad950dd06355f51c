#pragma once
// Text lines from MuPDF's structured text: characters become styled runs, word spaces are set
// from the gaps between glyphs (so letter-spaced words stay whole and words set without space
// glyphs get one), and a line is cut where a gap is wide enough to separate columns or cells.

extern "C" {
#include <mupdf/fitz.h>
}

#include <vector>

#include "pdf2office/raw_page.h"

namespace pdf2office {

// Reads every text line of the page; a line set at an angle stays whole and carries its angle.
// A level line is also cut where a vertical rule (a table's column border) passes between two
// characters, and a list marker set on a line of its own joins the text to its right. Never calls
// into MuPDF in a way that throws.
std::vector<text_line> lines_of(fz_context* ctx, fz_stext_page* page,
                                const std::vector<rule_segment>& rules);

// The family name of a PDF font name: "ABCDEF+LiberationSerif-Bold" gives "Liberation Serif".
std::string font_family(const char* pdf_name);

void append_utf8(std::string& out, int codepoint);

// As append_utf8, but a ligature character (U+FB00 to U+FB06) becomes its letters.
void append_letters(std::string& out, int codepoint);

} // namespace pdf2office

/*
 * Builds the text of one PDF content stream by appending one operator group per drawing call. A
 * bitmask records which fonts and pictures the page used, so its resources can list them. Drawing
 * calls take top-left A4 coordinates and turn them into PDF's upward y by subtracting from the
 * page height, while text_at and raw take PDF coordinates as they are. Every call returns the page
 * itself, so calls chain; rect and the two line calls mark no resource.
 */
#include "page_content.h"

#include <cstdio>
#include <stdexcept>

namespace engines_test {
namespace {

// A4 height in points: a top-left y of `top` becomes PDF y 842 - top, less the height for boxes
// and text.
constexpr double kPageHeight = 842;

// Fixed notation with two decimals, so 10 becomes "10.00"; snprintf cuts off anything past 31
// characters.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A backslash goes before each parenthesis and backslash, so the text cannot end the PDF literal
// string early: a(b becomes a\(b.
std::string escaped(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Maps F1 to F5 onto the first five pdf_resource values by position, so the enum's order must
// match the names; F4 therefore marks the CJK font.
pdf_resource font_named(const std::string& name) {
    static const std::string names[] = {"F1", "F2", "F3", "F4", "F5"};
    for (int i = 0; i < 5; ++i)
        if (name == names[i])
            return static_cast<pdf_resource>(i);
    throw std::invalid_argument("no test font " + name);
}

} // namespace

page_content& page_content::text(double x, double top, double size, const std::string& ascii,
                                 const char* font, double char_spacing) {
    // The baseline lies one font size below the top: top 100 with size 12 gives baseline 842 - 100
    // - 12 = 730.
    return text_at(x, kPageHeight - top - size, size, ascii, font, char_spacing);
}

page_content& page_content::text_at(double x, double baseline, double size,
                                    const std::string& ascii, const char* font,
                                    double char_spacing) {
    // font_named runs before the stream grows, so an unknown name throws and leaves the page as it
    // was.
    used_ |= bit(font_named(font));
    stream_ += "BT /" + std::string(font) + " " + number(size) + " Tf " + number(char_spacing) +
               " Tc " + number(x) + " " + number(baseline) + " Td (" + escaped(ascii) + ") Tj ET\n";
    return *this;
}

page_content& page_content::cjk(double x, double top, double size, const std::u16string& text) {
    used_ |= bit(pdf_resource::cjk);
    stream_ += "BT /F4 " + number(size) + " Tf 0 Tc " + number(x) + " " +
               number(kPageHeight - top - size) + " Td <";
    // Each UTF-16 code unit goes out as four hex digits inside <...>, so "A" becomes 0041; a
    // surrogate pair gives two groups.
    for (char16_t c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
        stream_ += hex;
    }
    stream_ += "> Tj ET\n";
    return *this;
}

page_content& page_content::raw(const std::string& operators) {
    // Raw operators are taken to use /F1, so Helvetica is marked even when they draw no text.
    used_ |= bit(pdf_resource::helvetica);
    stream_ += operators + "\n";
    return *this;
}

page_content& page_content::image(double x, double top, double w, double h) {
    used_ |= bit(pdf_resource::gradient);
    // cm maps the image's unit square onto w by h with its lower-left corner at (x, 842 - top -
    // h); q and Q keep that transform from reaching later operators.
    stream_ += "q " + number(w) + " 0 0 " + number(h) + " " + number(x) + " " +
               number(kPageHeight - top - h) + " cm /Im1 Do Q\n";
    return *this;
}

page_content& page_content::scan() {
    used_ |= bit(pdf_resource::scan);
    stream_ += "q 595 0 0 842 0 0 cm /Im0 Do Q\n";
    return *this;
}

page_content& page_content::rect(double x, double top, double w, double h) {
    // Stroked with line width 0.8; re takes the lower-left corner, hence 842 - top - h.
    stream_ += "0.8 w " + number(x) + " " + number(kPageHeight - top - h) + " " + number(w) + " " +
               number(h) + " re S\n";
    return *this;
}

page_content& page_content::hline(double x0, double x1, double top) {
    stream_ += "0.8 w " + number(x0) + " " + number(kPageHeight - top) + " m " + number(x1) + " " +
               number(kPageHeight - top) + " l S\n";
    return *this;
}

page_content& page_content::vline(double x, double top0, double top1) {
    stream_ += "0.8 w " + number(x) + " " + number(kPageHeight - top0) + " m " + number(x) + " " +
               number(kPageHeight - top1) + " l S\n";
    return *this;
}

} // namespace engines_test

#pragma once
// The content stream of one page of a test PDF, and the fonts and pictures it draws with.

#include <string>

namespace engines_test {

// What a page may draw with, by resource name:
//   /F1 Helvetica, /F2 Helvetica-Bold, /F3 Helvetica-Oblique, /F4 a CJK font (Adobe-GB1, codes
//   in UTF-16), /F5 Courier (every character 0.6 em wide, so line widths are known);
//   /Im1 a colour gradient of 16 x 8 pixels, one for the whole document;
//   /Im0 a grey gradient of 200 x 280 pixels, a picture of each page's own, as a scanner makes.
// A page's resources hold only what its content uses.
enum class pdf_resource {
    helvetica,
    helvetica_bold,
    helvetica_oblique,
    cjk,
    courier,
    gradient,
    scan
};
constexpr int kPdfResources = 7;

// Builds a page's content stream. The drawing calls take top-left coordinates of an A4 page
// (595 x 842 points); text_at() and raw operators take PDF coordinates (y upwards).
class page_content {
public:
    page_content() = default;
    // A page of raw operators, which may use /F1. Not explicit, so that a list of content
    // streams makes a document.
    page_content(const char* operators) { raw(operators); }
    page_content(const std::string& operators) { raw(operators); }

    // ASCII text in a font named F1 to F5 (throws std::invalid_argument for another name).
    page_content& text(double x, double top, double size, const std::string& ascii,
                       const char* font = "F1", double char_spacing = 0);
    // The same with the baseline's start at (x, baseline) in PDF coordinates.
    page_content& text_at(double x, double baseline, double size, const std::string& ascii,
                          const char* font = "F1", double char_spacing = 0);
    page_content& cjk(double x, double top, double size, const std::u16string& text);
    page_content& raw(const std::string& operators);               // may use /F1
    page_content& rect(double x, double top, double w, double h);  // stroked
    page_content& image(double x, double top, double w, double h); // /Im1
    page_content& scan();                                          // /Im0 over the whole page
    page_content& hline(double x0, double x1, double top);
    page_content& vline(double x, double top0, double top1);

    const std::string& stream() const { return stream_; }
    bool uses(pdf_resource resource) const { return (used_ & bit(resource)) != 0; }

private:
    static unsigned bit(pdf_resource r) { return 1u << static_cast<unsigned>(r); }

    std::string stream_;
    unsigned used_ = 0;
};

} // namespace engines_test

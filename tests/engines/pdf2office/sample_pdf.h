#pragma once
// Small PDFs for the converter's tests, written with MuPDF, and a reader for members of the
// office packages the converter writes.

#include <filesystem>
#include <string>
#include <vector>

namespace pdf2office_test {

// Builds a page's content stream in top-left coordinates of an A4 page (595 x 842 points).
// Fonts: /F1 Helvetica, /F2 Helvetica-Bold, /F3 Helvetica-Oblique, /F4 a CJK font (UTF-16),
// /F5 Courier (every character 0.6 em wide, so line widths are known).
class page_content {
public:
    page_content& text(double x, double top, double size, const std::string& ascii,
                       const char* font = "F1", double char_spacing = 0);
    page_content& cjk(double x, double top, double size, const std::u16string& text);
    page_content& raw(const std::string& operators) {
        stream_ += operators + "\n";
        return *this;
    }
    page_content& rect(double x, double top, double w, double h);  // stroked
    page_content& image(double x, double top, double w, double h); // /Im1, a small gradient
    page_content& hline(double x0, double x1, double top);
    page_content& vline(double x, double top0, double top1);
    const std::string& stream() const { return stream_; }

private:
    std::string stream_;
};

struct pdf_options {
    std::string user_password; // encrypts with AES-256 when not empty
};

// Throws std::runtime_error when MuPDF fails.
void write_pdf(const std::filesystem::path& file, const std::vector<page_content>& pages,
               const pdf_options& options = {});

// One member of a zip archive ("" when missing); the names of all members.
std::string zip_member(const std::filesystem::path& archive, const std::string& name);
std::vector<std::string> zip_names(const std::filesystem::path& archive);

// Occurrences of needle in text.
size_t count_of(const std::string& text, const std::string& needle);

} // namespace pdf2office_test

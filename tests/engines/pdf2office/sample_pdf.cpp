/*
 * Builds the sample PDFs the converter tests read and takes apart the office packages it writes.
 * ruled_table draws onto a page_content. write_slide and write_slides lay out numbered PDF
 * objects, hand them to pdf_from_objects and write the bytes through write_bytes. placed_shapes,
 * zip_member, zip_names and count_of then look inside the written files.
 */
#include "sample_pdf.h"

#include <fstream>
#include <regex>
#include <stdexcept>
#include <zip.h>

#include "support/test_documents.h"

namespace pdf2office_test {
namespace {

// Checking the flush makes a failed write throw instead of leaving a short file for a later test
// to misread.
void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace

void ruled_table(engines_test::page_content& page,
                 const std::array<std::array<std::string, 3>, 2>& rows) {
    // Four rules 20 apart give a header row (300–320) and two body rows.
    for (double y : {300.0, 320.0, 340.0, 360.0})
        page.hline(72, 372, y);
    // The divider at 172 starts at 320, so the header row has no line between 72 and 272 and
    // "Region" spans two columns.
    page.vline(72, 300, 360).vline(272, 300, 360).vline(372, 300, 360).vline(172, 320, 360);
    page.text(80, 305, 10, "Region", "F2").text(280, 305, 10, "Total", "F2");
    // Cells start at x 80, 180 and 280 and at tops 325 and 345, so each stands 5 inside its row.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 3; ++c)
            page.text(80 + 100.0 * static_cast<double>(c), 325 + 20.0 * static_cast<double>(r), 10,
                      rows[r][c]);
}

void write_slide(const std::filesystem::path& pdf, const std::string& content) {
    write_bytes(
        pdf, test_support::pdf_from_objects(
                 {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 362 272] /Resources << /Font << "
                  "/F1 4 0 R >> >> /Contents 5 0 R >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream"}));
}

// The lazy .*? makes each match take the first a:off and a:ext after an opening tag and stop at
// the nearest closing tag. The offsets must be written in exactly this attribute form to be found.
std::vector<placed_shape> placed_shapes(const std::string& slide, const std::string& element) {
    const std::regex shape("<" + element +
                           ">.*?<a:off x=\"(\\d+)\" y=\"(\\d+)\"/><a:ext cx=\"(\\d+)\" "
                           "cy=\"(\\d+)\"/>.*?</" +
                           element + ">");
    std::vector<placed_shape> shapes;
    for (std::sregex_iterator s(slide.begin(), slide.end(), shape), end; s != end; ++s) {
        // Offsets and extents are in EMU, 12700 to a point, so cx 4597400 gives 362 points.
        const double x = std::stod((*s)[1]) / 12700, y = std::stod((*s)[2]) / 12700;
        shapes.push_back(
            {x, y, x + (std::stod((*s)[3]) / 12700), y + (std::stod((*s)[4]) / 12700), (*s)[0]});
    }
    return shapes;
}

// Object numbers are positions plus one. The Pages object at index 1 stays empty until the loop
// has collected every page's reference.
void write_slides(const std::filesystem::path& pdf, const std::vector<std::string>& texts) {
    // Objects: 1 catalog, 2 pages, 3 font, 4 picture, then a page and its content per slide.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length 12 >>\nstream\n\xff\x00\x00\x00\xff\x00\x00\x00\xff"
        "\xff\xff\x00\nendstream"};
    std::string kids;
    for (size_t i = 0; i < texts.size(); ++i) {
        // With four objects before the first slide, its page is object 5 and its content object 6,
        // the number the page's /Contents names.
        const auto page = std::to_string(objects.size() + 1);
        const std::string content =
            "0 0 0.6 rg 0 240 362 32 re f 0.9 0.9 1 rg 0 0 362 20 re f q 30 0 0 30 320 200 cm "
            "/Im1 Do Q BT 1 1 1 rg /F1 14 Tf 12 250 Td (Slide " +
            std::to_string(i + 1) + ") Tj ET BT 0 0 0 rg /F1 11 Tf 12 200 Td (" + texts[i] +
            ") Tj ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 362 272] /Resources << "
                          "/Font << /F1 3 0 R >> /XObject << /Im1 4 0 R >> >> /Contents " +
                          std::to_string(objects.size() + 2) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
        kids += page + " 0 R ";
    }
    // Kids ends with a space before "]", which the PDF syntax accepts.
    objects[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(texts.size()) + " >>";
    write_bytes(pdf, test_support::pdf_from_objects(objects));
}

// Returns "" when the archive cannot be opened, the member is missing, or fewer bytes are read
// than stat reported.
std::string zip_member(const std::filesystem::path& archive, const std::string& name) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (z == nullptr)
        return {};
    std::string out;
    zip_stat_t stat;
    if (zip_stat(z, name.c_str(), 0, &stat) == 0) {
        if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
            out.resize(stat.size);
            if (zip_fread(f, out.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                out.clear();
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

std::vector<std::string> zip_names(const std::filesystem::path& archive) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> names;
    if (z == nullptr)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.emplace_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_close(z);
    return names;
}

// The search resumes one past each hit, so overlapping hits count: "aa" in "aaa" gives 2. An empty
// needle matches at every position, giving size + 1.
size_t count_of(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace pdf2office_test

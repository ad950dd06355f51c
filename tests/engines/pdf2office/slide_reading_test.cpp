// Reading a slide: a figure's pieces (a matrix, a diagram's labels, a formula beside its words)
// keep the order the page wrote them in, and a slide's decorations stay one background picture in
// the editable presentation too.
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf2office/pdf2office.h"
#include "pdf2office/reading_order.h"
#include "pdf2office/slide_reading.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace {

using pdf2office::box;
using pdf2office::text_line;

text_line line(double x0, double y0, double x1, double y1, const std::string& text,
               double size = 10) {
    text_line l;
    l.area = {x0, y0, x1, y1};
    l.baseline = y1 - (size * 0.2);
    l.size = size;
    pdf2office::run r;
    r.text = text;
    r.size = size;
    l.runs.push_back(r);
    return l;
}

std::vector<size_t> read(const std::vector<text_line>& lines) {
    std::vector<box> items;
    for (const auto& l : lines)
        items.push_back(l.area);
    std::vector<size_t> order;
    for (const auto& group : pdf2office::slide_reading_order(lines, items, {}))
        order.insert(order.end(), group.begin(), group.end());
    return order;
}

// The words of a slide's or a document's text elements, in the file's order.
std::vector<std::string> words_of(const std::string& xml) {
    static const std::regex text("<[aw]:t(?: [^>]*)?>([^<]*)</[aw]:t>");
    std::vector<std::string> words;
    for (std::sregex_iterator t(xml.begin(), xml.end(), text), end; t != end; ++t) {
        std::istringstream in((*t)[1].str());
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    return words;
}

std::vector<size_t> page_order(size_t count) {
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    return order;
}

// A matrix named at its middle with a sentence beside it.
std::vector<text_line> named_matrix() {
    std::vector<text_line> lines{line(20, 10, 80, 22, "Example"), line(20, 62, 34, 72, "M :")};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            lines.push_back(
                line(40 + (15 * col), 40 + (12 * row), 46 + (15 * col), 50 + (12 * row), "0"));
    lines.push_back(line(110, 52, 260, 64, "No perfect phylogeny is possible."));
    return lines;
}

// Three labelled figures side by side under a sentence, the middle one taller than the others.
std::vector<text_line> three_figures() {
    std::vector<text_line> lines{line(10, 5, 200, 17, "An example of three small figures."),
                                 line(20, 20, 70, 30, "Genotype"),
                                 line(20, 35, 26, 45, "2"),
                                 line(40, 35, 46, 45, "0"),
                                 line(20, 48, 26, 58, "0"),
                                 line(40, 48, 46, 58, "2"),
                                 line(100, 20, 150, 30, "Haplotype")};
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 2; ++col)
            lines.push_back(
                line(100 + (20 * col), 35 + (13 * row), 106 + (20 * col), 45 + (13 * row), "1"));
    for (const auto& l : {line(180, 20, 260, 30, "Path phylogeny"), line(190, 40, 196, 50, "A"),
                          line(215, 80, 221, 90, "C"), line(220, 40, 226, 50, "B")})
        lines.push_back(l);
    return lines;
}

// "the submatrix ( 0 0 / 0 1 / 1 0 / 1 1 )." set in a list item: the matrix reaches a little
// into the line above.
std::vector<text_line> formula_in_text() {
    return {line(50, 175, 244, 188.6, "For each edge of the graph add four rows inducing"),
            line(50, 194.2, 112, 207.5, "the submatrix"),
            line(125.7, 186.4, 137.2, 196.3, "0 0", 8),
            line(125.7, 193.2, 137.2, 203.1, "0 1", 8),
            line(125.7, 200.0, 137.2, 209.9, "1 0", 8),
            line(125.7, 206.8, 137.2, 216.7, "1 1", 8),
            line(147.1, 194.2, 150.1, 207.5, "."),
            line(50, 216.9, 302, 230.2, "The submatrix enforces that the columns differ.")};
}

TEST(SlideReading, AFiguresPiecesKeepThePagesOrderAndTheFigureStandsAmongTheText) {
    const struct {
        const char* what;
        std::vector<text_line> lines;
    } cases[] = {
        {"matrix named at its middle, a sentence beside it", named_matrix()},
        {"three figures side by side, the middle one taller", three_figures()},
        {"formula beside its words", formula_in_text()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.lines), page_order(c.lines.size())) << c.what;
        EXPECT_EQ(pdf2office::slide_figures(c.lines, {}).size(), 1u) << c.what;
    }
}

TEST(SlideReading, ShortLinesThatAreNoFigureAreLeftToTheReadingOrder) {
    std::vector<text_line> list{line(30, 40, 80, 52, "Apples"), line(30, 60, 74, 72, "Pears"),
                                line(30, 80, 72, 92, "Plums")};
    // Labels whose place would take in a sentence the page wrote after them.
    std::vector<text_line> around{line(20, 20, 26, 30, "A"), line(200, 20, 206, 30, "B"),
                                  line(20, 60, 26, 70, "C"), line(200, 60, 206, 70, "D"),
                                  line(40, 40, 180, 50, "This sentence stands between labels.")};
    for (const auto* lines : {&list, &around}) {
        std::vector<box> items;
        for (const auto& l : *lines)
            items.push_back(l.area);
        EXPECT_TRUE(pdf2office::slide_figures(*lines, items).empty()) << (*lines)[0].text();
    }
    // Read as any page's lines.
    std::vector<box> items;
    for (const auto& l : around)
        items.push_back(l.area);
    EXPECT_EQ(pdf2office::slide_reading_order(around, items, {}),
              pdf2office::reading_order(items, {}));
}

// A slide (a landscape page of few words): a block's title bar drawn as an image strip, a matrix
// written column by column and named at its middle, and a sentence beside it; with photo, a
// picture under the sentence.
void write_matrix_slide(const std::filesystem::path& pdf, bool photo = false) {
    std::string content = "q 300 0 0 6 20 200 cm BI /W 4 /H 1 /BPC 8 /CS /RGB /F /AHx ID "
                          "336699336699336699336699> EI Q "
                          "BT /F1 11 Tf 20 210 Td (Example) Tj ET "
                          "BT /F1 11 Tf 20 166 Td (M :) Tj ET ";
    for (int col = 1; col <= 3; ++col)
        for (int row = 1; row <= 3; ++row)
            content += "BT /F1 9 Tf " + std::to_string(34 + (16 * col)) + " " +
                       std::to_string(194 - (14 * row)) + " Td (" + std::to_string(row) +
                       std::to_string(col) + ") Tj ET ";
    if (photo)
        content += "q 150 0 0 100 180 40 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID "
                   "336699996633996633336699> EI Q ";
    content += "BT /F1 11 Tf 150 166 Td (No perfect phylogeny is possible.) Tj ET";
    pdf2office_test::write_slide(pdf, content);
}

TEST(SlideReading, EditableOutputsReadAMatrixAsThePageWroteIt) {
    test_support::temp_dir dir;
    const auto pdf = dir.path() / "matrix.pdf";
    write_matrix_slide(pdf);
    const struct {
        pdf2office::office_format format;
        const char* file;
        const char* member;
    } outputs[] = {
        {pdf2office::office_format::pptx, "m.pptx", "ppt/slides/slide1.xml"},
        {pdf2office::office_format::docx, "m.docx", "word/document.xml"},
    };
    for (const auto& o : outputs) {
        std::string message;
        ASSERT_EQ(pdf2office::convert_pdf_to_office(pdf, dir.path() / o.file, o.format, true, {},
                                                    message),
                  0)
            << message;
        const auto words = words_of(pdf2office_test::zip_member(dir.path() / o.file, o.member));
        const std::vector<std::string> wanted{"M",       ":",         "11", "21",       "31", "12",
                                              "22",      "32",        "13", "23",       "33", "No",
                                              "perfect", "phylogeny", "is", "possible."};
        size_t at = 0;
        for (const auto& w : wanted) {
            while (at < words.size() && words[at] != w)
                ++at;
            EXPECT_LT(at, words.size()) << o.file << ": " << w << " out of order";
        }
    }
    // The title bar's strip is part of the slide's one background picture.
    const auto slide = pdf2office_test::zip_member(dir.path() / "m.pptx", "ppt/slides/slide1.xml");
    size_t pictures = 0;
    for (size_t at = slide.find("<p:pic>"); at != std::string::npos;
         at = slide.find("<p:pic>", at + 1))
        ++pictures;
    EXPECT_EQ(pictures, 1u) << slide;
    EXPECT_NE(slide.find("<a:off x=\"0\" y=\"0\"/><a:ext cx=\"4597400\" cy=\"3454400\"/>"),
              std::string::npos)
        << "the background covers the slide";
}

// A slide's photo is a picture of its own where it stands; the theme's strip stays in the
// background.
TEST(SlideReading, ASlidesPhotoStaysAPictureOfItsOwnInTheEditablePresentation) {
    test_support::temp_dir dir;
    write_matrix_slide(dir.path() / "photo.pdf", true);
    std::string message;
    ASSERT_EQ(pdf2office::convert_pdf_to_office(dir.path() / "photo.pdf", dir.path() / "p.pptx",
                                                pdf2office::office_format::pptx, true, {}, message),
              0)
        << message;
    const auto slide = pdf2office_test::zip_member(dir.path() / "p.pptx", "ppt/slides/slide1.xml");
    std::vector<box> pictures;
    for (const auto& p : pdf2office_test::placed_shapes(slide, "p:pic"))
        pictures.push_back({p.x0, p.y0, p.x1, p.y1});
    ASSERT_EQ(pictures.size(), 2u) << slide;
    EXPECT_NEAR(pictures[0].width(), 362, 1) << "the background first";
    EXPECT_NEAR(pictures[1].x0, 180, 1);
    EXPECT_NEAR(pictures[1].y0, 132, 1);
    EXPECT_NEAR(pictures[1].width(), 150, 1);
    EXPECT_NEAR(pictures[1].height(), 100, 1);
}

// Two blocks of a slide side by side, each on its theme's shaded panel, with a graph's labels:
// no table, and the labels read block by block as the page wrote them.
TEST(SlideReading, BlocksSideBySideOnShadedPanelsAreNoTable) {
    std::string content =
        "q 0.2 0.5 0.2 rg 15 160 110 14 re f Q q 0.9 0.95 0.9 rg 15 60 110 100 re f Q "
        "q 0.2 0.5 0.2 rg 130 160 200 14 re f Q q 0.9 0.95 0.9 rg 130 60 200 100 "
        "re f Q BT /F1 11 Tf 19 164 Td (Partial order) Tj ET ";
    const auto label = [&content](int x, int y, const char* text) {
        content += "BT /F1 11 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text +
                   ") Tj ET ";
    };
    for (int block : {0, 1}) {
        const int x = block == 0 ? 34 : 138;
        if (block == 1)
            content += "BT /F1 11 Tf 134 164 Td (Matching graph) Tj ET ";
        label(x, 140, "D");
        label(x, 100, "A");
        label(x + 42, 100, "B");
        label(x + 42, 70, "C");
        label(x, 70, "E");
    }
    test_support::temp_dir dir;
    pdf2office_test::write_slide(dir.path() / "blocks.pdf", content);
    std::string message;
    ASSERT_EQ(pdf2office::convert_pdf_to_office(dir.path() / "blocks.pdf", dir.path() / "b.docx",
                                                pdf2office::office_format::docx, true, {}, message),
              0)
        << message;
    const auto document = pdf2office_test::zip_member(dir.path() / "b.docx", "word/document.xml");
    EXPECT_EQ(document.find("<w:tbl>"), std::string::npos) << document;
    const auto words = words_of(document);
    const std::vector<std::string> wanted{"Partial",  "order", "D", "A", "B", "C", "E",
                                          "Matching", "graph", "D", "A", "B", "C", "E"};
    EXPECT_EQ(std::vector<std::string>(words.begin(),
                                       words.begin() + std::min(words.size(), wanted.size())),
              wanted);
}

} // namespace

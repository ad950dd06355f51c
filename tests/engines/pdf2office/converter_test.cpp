// The converter's outputs, read back as packages: the structure each kind must have, whole-or-
// nothing writing, and the failures with their codes.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "pdf2office/pdf2office.h"
#include "pdf_writer.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"

namespace {

using engines_test::page_content;
using pdf2office::office_format;
using pdf2office_test::count_of;
using pdf2office_test::zip_member;

// Page 1: a title, a paragraph of three lines, a ruled table with a merged header cell.
// Page 2: one paragraph.
std::vector<page_content> report_pages() {
    page_content first;
    first.text(72, 60, 22, "Quarterly Report", "F2");
    first.text(72, 100, 10, "Sales grew in every region this", "F5")
        .text(72, 112, 10, "quarter, and the new stores in", "F5")
        .text(72, 124, 10, "the north opened on time.", "F5");
    pdf2office_test::ruled_table(first,
                                 {{{"North", "12", "1,200.50"}, {"South", "2024-03-31", "35%"}}});
    page_content second;
    second.text(72, 100, 10, "The second page has one paragraph.", "F5");
    second.image(72, 200, 160, 80);
    return {first, second};
}

class Converter : public ::testing::Test {
protected:
    void SetUp() override {
        pdf_ = dir_.path() / "report.pdf";
        engines_test::write_pdf(pdf_, report_pages());
    }

    std::filesystem::path convert(office_format format, bool easy, const std::string& name,
                                  const pdf2office::page_set& excluded = {}) {
        const auto out = dir_.path() / name;
        std::string message;
        EXPECT_EQ(pdf2office::convert_pdf_to_office(pdf_, out, format, easy, excluded, message),
                  pdf2office::kConverted)
            << message;
        EXPECT_TRUE(message.empty());
        return out;
    }

    test_support::temp_dir dir_;
    std::filesystem::path pdf_;
};

// Text of every w:p element that holds any.
std::vector<std::string> word_paragraphs(const std::string& document) {
    std::vector<std::string> out;
    const std::regex paragraph("<w:p>(.*?)</w:p>|<w:p>", std::regex::optimize);
    const std::regex text("<w:t[^>]*>([^<]*)</w:t>");
    for (std::sregex_iterator p(document.begin(), document.end(), paragraph), end; p != end; ++p) {
        std::string joined;
        const std::string body = (*p)[1];
        for (std::sregex_iterator t(body.begin(), body.end(), text); t != end; ++t)
            joined += (*t)[1];
        if (!joined.empty())
            out.push_back(joined);
    }
    return out;
}

TEST_F(Converter, EditableWordHasParagraphsHeadingsATableGridAndPageBreaks) {
    const auto docx = convert(office_format::docx, true, "report.docx");
    const auto document = zip_member(docx, "word/document.xml");
    ASSERT_FALSE(document.empty());
    const auto paragraphs = word_paragraphs(document);
    ASSERT_GE(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[0], "Quarterly Report");
    EXPECT_EQ(paragraphs[1], "Sales grew in every region this quarter, and the new stores in the "
                             "north opened on time.");
    EXPECT_EQ(paragraphs.back(), "The second page has one paragraph.");
    EXPECT_EQ(count_of(document, "<w:pStyle w:val=\"Heading1\"/>"), 1u);
    EXPECT_EQ(count_of(document, "<w:tbl>"), 1u);
    EXPECT_EQ(count_of(document, "<w:gridCol "), 3u);
    EXPECT_EQ(count_of(document, "<w:tr>"), 3u);
    EXPECT_EQ(count_of(document, "<w:gridSpan w:val=\"2\"/>"), 1u);
    EXPECT_EQ(count_of(document, "<w:pageBreakBefore/>"), 1u);
    EXPECT_NE(document.find("<w:b/>"), std::string::npos);
    // The image, in place after the paragraph, at its size (160 x 80 points in EMU).
    EXPECT_EQ(count_of(document, "<wp:inline "), 1u);
    EXPECT_NE(document.find("<wp:extent cx=\"2032000\" cy=\"1016000\"/>"), std::string::npos);
    EXPECT_LT(document.find("The second page"), document.find("<wp:inline "));
    EXPECT_FALSE(zip_member(docx, "word/media/image1.png").empty());
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/styles.xml",
                             "word/numbering.xml", "word/_rels/document.xml.rels"})
        EXPECT_FALSE(zip_member(docx, part).empty()) << part;
}

TEST_F(Converter, LayoutKeepingWordPutsEachLineInAFrameOverThePageGraphics) {
    const auto docx = convert(office_format::docx, false, "layout.docx");
    const auto document = zip_member(docx, "word/document.xml");
    // 1 + 3 + 8 table texts on page 1, 1 on page 2.
    EXPECT_EQ(count_of(document, "<w:framePr "), 13u);
    EXPECT_EQ(count_of(document, "behindDoc=\"1\""), 2u);
    // The frames hang on the next ordinary paragraph, which must come before the next page.
    EXPECT_EQ(count_of(document, "<w:lineRule=\"exact\"/></w:pPr></w:p><w:p><w:pPr>"
                                 "<w:pageBreakBefore/>"),
              0u);
    EXPECT_NE(document.find("<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"20\" "
                            "w:lineRule=\"exact\"/></w:pPr></w:p><w:p><w:pPr><w:pageBreakBefore/>"),
              std::string::npos);
    EXPECT_FALSE(zip_member(docx, "word/media/image1.png").empty());
    EXPECT_FALSE(zip_member(docx, "word/media/image2.png").empty());
}

// Layout-keeping output of a page with a level line and lines at four angles.
class TurnedText : public ::testing::Test {
protected:
    std::string convert(office_format format, const std::string& name, const std::string& part) {
        const auto pdf = dir_.path() / "turned.pdf";
        page_content page;
        page.text(72, 60, 12, "Level heading")
            .raw("BT /F1 12 Tf 0 1 -1 0 60 300 Tm (Up the margin) Tj ET")
            .raw("BT /F1 10 Tf 0.866 0.5 -0.5 0.866 300 500 Tm (Thirty degrees) Tj ET")
            .raw("BT /F1 10 Tf -1 0 0 -1 400 200 Tm (Upside down) Tj ET")
            .raw("BT /F1 10 Tf 0 -1 1 0 500 700 Tm (Down the side) Tj ET")
            .rect(300, 300, 100, 50);
        engines_test::write_pdf(pdf, {page});
        const auto out = dir_.path() / name;
        std::string message;
        EXPECT_EQ(pdf2office::convert_pdf_to_office(pdf, out, format, false, {}, message),
                  pdf2office::kConverted)
            << message;
        return zip_member(out, part);
    }

    test_support::temp_dir dir_;
};

// Text set at an angle stays at that angle: a turned text box in front of the page picture,
// while level text keeps its frame.
TEST_F(TurnedText, WordTurnsTextBoxesByTheLinesAngle) {
    const auto document = convert(office_format::docx, "turned.docx", "word/document.xml");
    EXPECT_NE(document.find("xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/"
                            "wordprocessingShape\""),
              std::string::npos);
    const std::regex box("<wps:wsp>.*?<a:xfrm rot=\"(\\d+)\">.*?<w:txbxContent>(.*?)"
                         "</w:txbxContent>.*?vert=\"(\\w+)\"");
    const std::regex text("<w:t[^>]*>([^<]*)</w:t>");
    std::map<std::string, std::string> turned; // text: rotation in degrees, text direction
    for (std::sregex_iterator b(document.begin(), document.end(), box), end; b != end; ++b) {
        const std::string content = (*b)[2];
        std::string joined;
        for (std::sregex_iterator t(content.begin(), content.end(), text); t != end; ++t)
            joined += (*t)[1];
        turned[joined] =
            std::to_string(std::lround(std::stod((*b)[1]) / 60000)) + " " + std::string((*b)[3]);
    }
    // Straight up or down the page is vertical text in a level box, as Word writes it.
    const std::map<std::string, std::string> expected{{"Up the margin", "0 vert270"},
                                                      {"Thirty degrees", "330 horz"},
                                                      {"Upside down", "180 horz"},
                                                      {"Down the side", "0 vert"}};
    EXPECT_EQ(turned, expected);
    // In front of the page picture, free of the text flow; the level line keeps its frame.
    EXPECT_EQ(count_of(document, "behindDoc=\"0\""), 4u);
    EXPECT_EQ(count_of(document, "<wp:wrapNone/>"), 5u);
    EXPECT_EQ(count_of(document, "<w:framePr "), 1u);
    EXPECT_EQ(word_paragraphs(document).back(), "Level heading");
}

TEST_F(TurnedText, PowerPointTurnsTextBoxesByTheLinesAngle) {
    const auto slide = convert(office_format::pptx, "turned.pptx", "ppt/slides/slide1.xml");
    const std::regex box("<p:sp>.*?<a:xfrm( rot=\"(\\d+)\")?>.*?<a:t>([^<]*)</a:t>");
    std::map<std::string, long> turned; // text: rotation in degrees
    for (std::sregex_iterator b(slide.begin(), slide.end(), box), end; b != end; ++b)
        turned[(*b)[3]] = (*b)[2].matched ? std::lround(std::stod((*b)[2]) / 60000) : -1;
    const std::map<std::string, long> expected{{"Level heading", -1},
                                               {"Up the margin", 270},
                                               {"Thirty degrees", 330},
                                               {"Upside down", 180},
                                               {"Down the side", 90}};
    EXPECT_EQ(turned, expected);
}

TEST_F(Converter, ExcelTypesCellsMergesHeadersAndKeepsTextRows) {
    const auto xlsx = convert(office_format::xlsx, true, "report.xlsx");
    const auto workbook = zip_member(xlsx, "xl/workbook.xml");
    EXPECT_EQ(count_of(workbook, "<sheet "), 1u);
    const auto sheet = zip_member(xlsx, "xl/worksheets/sheet1.xml");
    const auto strings = zip_member(xlsx, "xl/sharedStrings.xml");
    EXPECT_NE(strings.find("Quarterly Report"), std::string::npos);
    EXPECT_NE(strings.find("Region"), std::string::npos);
    // Title row 1, paragraph row 2, table rows 3 to 5, a blank row, page 2 in row 7.
    EXPECT_NE(sheet.find("<mergeCell ref=\"A3:B3\"/>"), std::string::npos) << sheet;
    EXPECT_TRUE(std::regex_search(sheet, std::regex("<c r=\"B4\"[^>]*><v>12</v>"))) << sheet;
    EXPECT_TRUE(std::regex_search(sheet, std::regex("<c r=\"C4\"[^>]*><v>1200.5</v>")));
    EXPECT_TRUE(std::regex_search(sheet, std::regex("<c r=\"C5\"[^>]*><v>0.35</v>")));
    EXPECT_TRUE(std::regex_search(sheet, std::regex("<c r=\"B5\"[^>]*><v>45382</v>")));
    EXPECT_NE(sheet.find("<row r=\"7\""), std::string::npos);
}

TEST_F(Converter, ExcelWithASheetPerPage) {
    const auto xlsx = convert(office_format::xlsx, false, "pages.xlsx");
    const auto workbook = zip_member(xlsx, "xl/workbook.xml");
    EXPECT_EQ(count_of(workbook, "<sheet "), 2u);
    EXPECT_NE(workbook.find("name=\"Page 2\""), std::string::npos);
    EXPECT_NE(zip_member(xlsx, "xl/worksheets/sheet2.xml").find("<row r=\"1\""), std::string::npos);
}

TEST_F(Converter, PowerPointHasASlidePerPageAtThePageSizeWithTextBoxes) {
    for (bool easy : {true, false}) {
        SCOPED_TRACE(easy ? "editable" : "layout");
        const auto pptx = convert(office_format::pptx, easy, easy ? "e.pptx" : "k.pptx");
        const auto presentation = zip_member(pptx, "ppt/presentation.xml");
        EXPECT_NE(presentation.find("<p:sldSz cx=\"7556500\" cy=\"10693400\"/>"),
                  std::string::npos);
        EXPECT_EQ(count_of(presentation, "<p:sldId "), 2u);
        const auto slide = zip_member(pptx, "ppt/slides/slide1.xml");
        // Editable: title, paragraph and 8 cells; layout: one box per line.
        EXPECT_EQ(count_of(slide, "txBox=\"1\""), easy ? 10u : 12u);
        EXPECT_EQ(count_of(slide, "<p:pic>"), 1u);
        if (easy) {
            EXPECT_NE(slide.find("the new stores in the north"), std::string::npos);
        }
        // Page 2 draws only its image: editable slides show it as a picture of its own at its
        // place, layout slides as part of the page's picture.
        const auto second = zip_member(pptx, "ppt/slides/slide2.xml");
        EXPECT_EQ(count_of(second, "<p:pic>"), 1u);
        EXPECT_EQ(count_of(second, "<a:off x=\"914400\" y=\"2540000\"/>"), easy ? 1u : 0u);
        EXPECT_NE(
            zip_member(pptx, "ppt/slides/_rels/slide2.xml.rels").find("../media/image2_1.png"),
            std::string::npos);
        EXPECT_FALSE(zip_member(pptx, "ppt/theme/theme1.xml").empty());
    }
}

// Slides in easy-to-edit Word: one page each, the decorations and pictures as one picture behind
// the text, and a sentence cut by the slide's end not joined to the next slide's text.
TEST(SlidesToWord, EachSlideKeepsAPageWithItsDecorationsAsOneBackground) {
    test_support::temp_dir dir;
    const auto pdf = dir.path() / "talk.pdf";
    pdf2office_test::write_slides(pdf, {"the first slide ends without a stop",
                                        "and the second begins in lower case", "Third slide."});
    const auto out = dir.path() / "talk.docx";
    std::string message;
    ASSERT_EQ(pdf2office::convert_pdf_to_office(pdf, out, office_format::docx, true, {}, message),
              pdf2office::kConverted)
        << message;
    const auto xml = zip_member(out, "word/document.xml");
    EXPECT_EQ(count_of(xml, "<w:pageBreakBefore/>"), 2u);
    EXPECT_EQ(count_of(xml, "behindDoc=\"1\""), 3u);
    EXPECT_EQ(count_of(xml, "<wp:inline"), 0u); // no picture cut out into the text
    EXPECT_EQ(pdf2office_test::zip_names(out).size() - 8, 3u) << "one picture per slide";
    EXPECT_EQ(count_of(xml, "<w:pgSz w:w=\"7240\" w:h=\"5440\"/>"), 1u) << "the slide's size";
    const std::regex paragraph("<w:p>.*?</w:p>");
    int alone = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), paragraph);
         it != std::sregex_iterator(); ++it)
        if (it->str().find("ends without a stop") != std::string::npos)
            alone += it->str().find("second begins") == std::string::npos ? 1 : -1;
    EXPECT_EQ(alone, 1);
}

TEST_F(Converter, ExcludedPagesAreLeftOut) {
    const auto pptx = convert(office_format::pptx, true, "one.pptx", {1});
    EXPECT_EQ(count_of(zip_member(pptx, "ppt/presentation.xml"), "<p:sldId "), 1u);
    EXPECT_NE(zip_member(pptx, "ppt/slides/slide1.xml").find("The second page"), std::string::npos);
}

struct failure_case {
    const char* name;
    int expected;
};

class ConverterFailure : public ::testing::TestWithParam<failure_case> {};

// Each failure leaves the output untouched and no temporary file behind.
TEST_P(ConverterFailure, FailsWithItsCodeAndLeavesNothing) {
    test_support::temp_dir dir;
    const std::string name = GetParam().name;
    auto pdf = dir.path() / "input.pdf";
    auto out = dir.path() / "out.docx";
    auto format = office_format::docx;
    pdf2office::page_set excluded;
    if (name == "damaged") {
        dir.write("input.pdf", "%PDF-1.7\n1 0 obj << /Type /Catalog >> garbage\n%%EOF\n");
    } else if (name == "missing") {
        pdf = dir.path() / "nothing.pdf";
    } else if (name == "password") {
        engines_test::write_pdf(pdf, report_pages(), {"secret"});
    } else {
        engines_test::write_pdf(pdf, report_pages());
        if (name == "all pages excluded")
            excluded = {1, 2, 3};
        else if (name == "unwritable folder")
            out = dir.path() / "no such folder" / "out.docx";
        else if (name == "unknown format")
            format = static_cast<office_format>(11);
    }
    if (name != "unwritable folder")
        dir.write("out.docx", "earlier file");
    std::string message;
    EXPECT_EQ(pdf2office::convert_pdf_to_office(pdf, out, format, true, excluded, message),
              GetParam().expected);
    EXPECT_FALSE(message.empty());
    if (name != "unwritable folder") {
        EXPECT_EQ(test_support::read_file(out), "earlier file");
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.path().filename().string().find(".part") != std::string::npos ? 1 : 0;
    EXPECT_EQ(files, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterFailure,
    ::testing::Values(failure_case{"damaged", pdf2office::kDamaged},
                      failure_case{"missing", pdf2office::kDamaged},
                      failure_case{"password", pdf2office::kPasswordProtected},
                      failure_case{"all pages excluded", pdf2office::kNoPages},
                      failure_case{"unwritable folder", pdf2office::kCannotWrite},
                      failure_case{"unknown format", pdf2office::kUnknownFormat}),
    [](const ::testing::TestParamInfo<failure_case>& param_info) {
        std::string name = param_info.param.name;
        for (auto& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST_F(Converter, SuccessReplacesAnEarlierFile) {
    dir_.write("again.xlsx", "earlier file");
    const auto xlsx = convert(office_format::xlsx, true, "again.xlsx");
    EXPECT_FALSE(zip_member(xlsx, "xl/workbook.xml").empty());
}

} // namespace

// The Excel output's page furniture: the running head and foot that the PDF's pages print go to
// the sheets' print header and footer (Excel's codes, an ampersand doubled), not into the cells;
// footnotes are rows under their page's text, a mark never run into a number.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf2office/pdf2office.h"
#include "pdf_writer.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"

namespace {

using engines_test::page_content;
using pdf2office_test::zip_member;

// Three pages under the running head "R&D Manual" at the left and a section title at the right
// that changes on page 3, with the page number centred at the foot.
std::vector<page_content> manual_pages() {
    std::vector<page_content> pages(3);
    const char* titles[] = {"Getting Started", "Getting Started", "Advanced Options"};
    for (size_t i = 0; i < pages.size(); ++i) {
        auto& page = pages[i];
        page.text(100, 40, 9, "R&D Manual");
        page.text(420, 40, 9, titles[i]);
        page.text(294, 790, 9, std::to_string(i + 1));
        for (int line = 0; line < 40; ++line)
            page.text(100, 100 + (12 * line), 10, "A line of body text here.");
    }
    return pages;
}

class XlsxPageSetup : public ::testing::Test {
protected:
    std::filesystem::path convert(const std::vector<page_content>& pages, bool one_sheet) {
        const auto pdf = dir_.path() / "in.pdf";
        engines_test::write_pdf(pdf, pages);
        const auto out = dir_.path() / (one_sheet ? "one.xlsx" : "pages.xlsx");
        std::string message;
        EXPECT_EQ(pdf2office::convert_pdf_to_office(pdf, out, pdf2office::office_format::xlsx,
                                                    one_sheet, {}, message),
                  pdf2office::kConverted)
            << message;
        return out;
    }

    test_support::temp_dir dir_;
};

// The text of an element of the sheet's XML, its escapes undone ("" when it has none).
std::string element(const std::string& xml, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(xml, m, std::regex("<" + name + ">([^<]*)</" + name + ">")))
        return {};
    std::string text = m[1];
    for (size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1))
        text.replace(at, 5, "&");
    return text;
}

TEST_F(XlsxPageSetup, OneSheetPrintsTheSharedHeadAndThePageNumber) {
    const auto xlsx = convert(manual_pages(), true);
    const auto sheet = zip_member(xlsx, "xl/worksheets/sheet1.xml");
    // A section title that changes is left out: it would print over the other section's pages.
    EXPECT_EQ(element(sheet, "oddHeader"), "&LR&&D Manual");
    EXPECT_EQ(element(sheet, "oddFooter"), "&C&P");
    const auto strings = zip_member(xlsx, "xl/sharedStrings.xml");
    EXPECT_EQ(strings.find("Manual"), std::string::npos) << "the running head stays out of cells";
    EXPECT_NE(strings.find("A line of body text here."), std::string::npos);
}

// A running foot whose page number is part of its text: the number becomes Excel's page field,
// so no page prints the first page's number.
TEST_F(XlsxPageSetup, NumberInsideARunningFootBecomesThePageField) {
    std::vector<page_content> pages(3);
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].text(228, 790, 9, "Chapter 4, page " + std::to_string(i + 1));
        for (int line = 0; line < 40; ++line)
            pages[i].text(100, 100 + (12 * line), 10,
                          "A line of body text here, long enough to fill the width of the text.");
    }
    const auto sheet = zip_member(convert(pages, true), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(element(sheet, "oddFooter"), "&CChapter 4, page &P");
}

TEST_F(XlsxPageSetup, SheetOfOnePagePrintsThatPagesHeadAndFoot) {
    const auto xlsx = convert(manual_pages(), false);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const auto sheet = zip_member(xlsx, "xl/worksheets/sheet" + std::to_string(page) + ".xml");
        EXPECT_EQ(element(sheet, "oddHeader"),
                  std::string("&LR&&D Manual&R") +
                      (page == 3 ? "Advanced Options" : "Getting Started"));
        EXPECT_EQ(element(sheet, "oddFooter"), "&C" + std::to_string(page));
    }
}

// Excel takes at most 255 characters of header codes: a longer running head is cut at its
// longest section's end rather than lost.
TEST_F(XlsxPageSetup, LongRunningHeadIsCutToWhatExcelTakes) {
    std::vector<page_content> pages(2);
    const std::string words = "Proceedings of the Workshop on Very Long Running Heads 2024 ";
    for (auto& page : pages) {
        page.text(20, 40, 3, words + words.substr(0, 35));
        page.text(220, 40, 3, words + words.substr(0, 35));
        page.text(420, 40, 3, words + words.substr(0, 35));
        for (int line = 0; line < 40; ++line)
            page.text(20, 100 + (12 * line), 10, "A line of body text here.");
    }
    const auto sheet = zip_member(convert(pages, true), "xl/worksheets/sheet1.xml");
    const auto header = element(sheet, "oddHeader");
    EXPECT_LE(header.size(), 255u) << header;
    EXPECT_GT(header.size(), 200u);
    EXPECT_EQ(header.rfind("&LProceedings of the Workshop", 0), 0u) << header;
    EXPECT_NE(header.find("&CProceedings"), std::string::npos) << header;
    EXPECT_NE(header.find("&RProceedings"), std::string::npos) << header;
}

// A cell has no raised text: a footnote's mark set against a number stands a word apart, where it
// would otherwise change the number.
TEST_F(XlsxPageSetup, NoteMarkBesideANumberStandsApartInItsCell) {
    page_content page;
    for (int line = 0; line < 6; ++line)
        page.text(72, 100 + (12 * line), 10, "More body text on the page.");
    page.text(72, 680, 6, "1");
    page.text(75, 682, 8, "2018 was the year.");
    const auto strings = zip_member(convert({page}, true), "xl/sharedStrings.xml");
    EXPECT_NE(strings.find(">1 2018 was the year."), std::string::npos) << strings;
}

} // namespace

// Easy-to-edit Word on pages with furniture: running heads and page numbers in the header and
// footer, footnotes as Word footnotes, a table cut by a page end joined again, the source's text
// frame as the page margins.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf2office/office_fonts.h"
#include "pdf2office/page_furniture.h"
#include "pdf2office/pdf2office.h"
#include "pdf2office/text_export.h"
#include "pdf_writer.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"

namespace {

using engines_test::page_content;
using pdf2office_test::count_of;
using pdf2office_test::zip_member;

class FlowingWord : public ::testing::Test {
protected:
    std::filesystem::path convert(const std::vector<page_content>& pages) {
        const auto pdf = dir_.path() / "in.pdf";
        engines_test::write_pdf(pdf, pages);
        const auto out = dir_.path() / "out.docx";
        std::string message;
        EXPECT_EQ(pdf2office::convert_pdf_to_office(pdf, out, pdf2office::office_format::docx, true,
                                                    {}, message),
                  pdf2office::kConverted)
            << message;
        return out;
    }

    test_support::temp_dir dir_;
};

// Three pages under the same running head with a page number at the foot; the paragraph at the
// end of page 1 runs on at the top of page 2.
std::vector<page_content> manual_pages() {
    std::vector<page_content> pages(3);
    for (size_t i = 0; i < pages.size(); ++i) {
        auto& page = pages[i];
        page.text(100, 40, 9, "User Manual");
        page.text(290, 790, 9, std::to_string(i + 1));
        const double first = i == 1 ? 120 : 100;
        for (int line = 0; line < 50; ++line)
            page.text(100, first + (12 * line), 10,
                      line == 49 ? "Its last line goes on and the" : "A line of body text here.");
    }
    pages[1].text(100, 100, 10, "rest of the sentence is on the next page.");
    return pages;
}

TEST_F(FlowingWord, RunningHeadAndPageNumberGoToHeaderAndFooterNotTheText) {
    const auto docx = convert(manual_pages());
    const auto document = zip_member(docx, "word/document.xml");
    const auto header = zip_member(docx, "word/header1.xml");
    const auto footer = zip_member(docx, "word/footer1.xml");
    EXPECT_NE(header.find("User Manual"), std::string::npos);
    EXPECT_NE(footer.find("PAGE"), std::string::npos) << footer;
    EXPECT_EQ(document.find("User Manual"), std::string::npos);
    // The sentence cut by the page end is one again, no page number between its halves.
    EXPECT_NE(document.find("and the rest of the sentence"), std::string::npos);
    EXPECT_NE(document.find("headerReference"), std::string::npos);
    EXPECT_NE(zip_member(docx, "[Content_Types].xml").find("/word/footer1.xml"), std::string::npos);
    // The page margins are the source's: its text starts 100 points from the left edge.
    EXPECT_NE(document.find("w:left=\"2000\""), std::string::npos);
}

// Two sections' running titles: the header shows what every page shares, never one section's
// title on the other section's page.
TEST_F(FlowingWord, HeaderLeavesOutRunningTitlesThatChange) {
    auto pages = manual_pages();
    const char* titles[] = {"Getting Started", "Getting Started", "Advanced Options"};
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i].text(400, 40, 9, titles[i]);
    const auto docx = convert(pages);
    const auto header = zip_member(docx, "word/header1.xml");
    EXPECT_NE(header.find("User Manual"), std::string::npos) << header;
    EXPECT_EQ(header.find("Getting"), std::string::npos) << header;
    EXPECT_EQ(header.find("Advanced"), std::string::npos) << header;
    EXPECT_NE(zip_member(docx, "word/footer1.xml").find("PAGE"), std::string::npos);
}

// A running foot whose page number is part of its text: the number becomes Word's page field,
// so no page shows the first page's number.
TEST_F(FlowingWord, NumberInsideARunningFootBecomesThePageField) {
    struct case_t {
        const char* before; // the foot's text before and after the page's number
        const char* after;
    } const cases[] = {{"Chapter 4, page ", ""}, {"[", "] Kalpora manual"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + "N" + c.after);
        auto pages = manual_pages();
        for (size_t i = 0; i < pages.size(); ++i)
            pages[i].text(400, 790, 9, c.before + std::to_string(i + 1) + c.after);
        const auto footer = zip_member(convert(pages), "word/footer1.xml");
        EXPECT_EQ(count_of(footer, "PAGE"), 2) << footer; // the lone number and this one
        EXPECT_EQ(footer.find(c.before + std::string("1")), std::string::npos) << footer;
        if (*c.before != '\0') {
            EXPECT_NE(footer.find(c.before), std::string::npos) << footer;
        }
        if (*c.after != '\0') {
            EXPECT_NE(footer.find(c.after), std::string::npos) << footer;
        }
    }
}

TEST_F(FlowingWord, FootnoteBecomesAWordFootnoteAtItsMark) {
    page_content page;
    page.text(72, 100, 10, "Body text with a note");
    page.text(175, 99, 6, "1");
    for (int line = 1; line < 6; ++line)
        page.text(72, 100 + (12 * line), 10, "More body text on the page.");
    page.text(72, 700, 6, "1");
    page.text(77, 702, 8, "The note that explains it.");
    const auto docx = convert({page});
    const auto document = zip_member(docx, "word/document.xml");
    const auto notes = zip_member(docx, "word/footnotes.xml");
    EXPECT_NE(notes.find("The note that explains it."), std::string::npos);
    EXPECT_EQ(document.find("The note that explains"), std::string::npos);
    EXPECT_EQ(count_of(document, "<w:footnoteReference w:id=\"2\"/>"), 1u);
    EXPECT_NE(zip_member(docx, "word/_rels/document.xml.rels").find("footnotes.xml"),
              std::string::npos);
}

// Raised small note marks after "please" and before "For" stay apart from their words: a
// superscript run in Word, a token of its own in plain text.
TEST_F(FlowingWord, RaisedNoteMarkIsASuperscriptApartFromItsWord) {
    page_content page;
    // Courier: every character 0.6 em wide, so "please" ends at 72 + 21 * 6 points.
    page.text_at(72, 700, 10, "Send it to us, please", "F5")
        .text_at(198.5, 704, 6, "2", "F5")
        .text_at(203, 700, 10, " and wait.", "F5");
    page.text_at(72, 692, 6, "3", "F5").text_at(75.6, 688, 10, "For more see the manual.", "F5");
    for (int line = 1; line < 5; ++line)
        page.text_at(72, 688 - (12 * line), 10, "More body text on the page.", "F5");
    const auto docx = convert({page});
    const auto document = zip_member(docx, "word/document.xml");
    EXPECT_EQ(count_of(document, "<w:vertAlign w:val=\"superscript\"/>"), 2u) << document;
    EXPECT_NE(document.find(">For more see the manual."), std::string::npos) << document;
    EXPECT_NE(document.find("please</w:t>"), std::string::npos) << document;
    std::string text, message;
    ASSERT_EQ(pdf2office::export_text(dir_.path() / "in.pdf", pdf2office::text_format::plain, {},
                                      text, message),
              pdf2office::kConverted)
        << message;
    EXPECT_NE(text.find("please 2 and wait."), std::string::npos) << text;
    EXPECT_NE(text.find("3 For more"), std::string::npos) << text;
}

// A ruled table of two columns with a bold header row from `top` down, one row per name.
void name_table(page_content& page, double top, const std::vector<std::string>& names) {
    const double bottom = top + (20 * static_cast<double>(names.size() + 1));
    for (double x : {72.0, 200.0, 372.0})
        page.vline(x, top, bottom);
    page.text(76, top + 5, 10, "Name", "F2").text(204, top + 5, 10, "Value", "F2");
    page.hline(72, 372, top);
    for (size_t r = 0; r < names.size(); ++r) {
        const double row = top + (20 * static_cast<double>(r + 1));
        page.hline(72, 372, row);
        page.text(76, row + 5, 10, names[r]).text(204, row + 5, 10, std::to_string(r));
    }
    page.hline(72, 372, bottom);
}

TEST_F(FlowingWord, TableCutByThePageEndIsOneTableWithItsHeaderRowOnce) {
    page_content first, second;
    first.text(72, 500, 10, "The values:");
    name_table(first, 560,
               {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota",
                "kappa", "lambda"});
    name_table(second, 72, {"mu", "nu", "xi"});
    const auto document = zip_member(convert({first, second}), "word/document.xml");
    EXPECT_EQ(count_of(document, "<w:tbl>"), 1u);
    EXPECT_EQ(count_of(document, ">Name<"), 1u);
    EXPECT_NE(document.find("<w:tblHeader/>"), std::string::npos);
    EXPECT_LT(document.find(">lambda<"), document.find(">mu<"));
}

// One overfull line sticking out into the margin leaves the other lines of its paragraph full.
TEST_F(FlowingWord, OverfullLineDoesNotCutItsParagraphIntoLines) {
    page_content page;
    const std::string full = "word word word word word word word word word word";
    for (int line = 0; line < 8; ++line)
        page.text(72, 100 + (12 * line), 10,
                  line == 3   ? full + " overfull"
                  : line == 7 ? std::string("word end.")
                              : full,
                  "F5");
    const auto document = zip_member(convert({page}), "word/document.xml");
    EXPECT_EQ(count_of(document, "<w:p>"), 1u);
    EXPECT_NE(document.find("overfull word word"), std::string::npos);
}

// TeX's fonts by their kind: beamer sets its slides in the sans ones, code in the typewriter ones.
TEST(OfficeFonts, TeXFontsGetTheOfficeFamilyOfTheirKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"SFSS1095", "Arial"},
        {"SFSX1095", "Arial"},
        {"SFSI1095", "Arial"},
        {"CMSS10", "Arial"},
        {"CMSSBX10", "Arial"},
        {"LMSans10-Regular", "Arial"},
        {"SFTT1095", "Courier New"},
        {"SFIT1000", "Courier New"},
        {"CMTT10", "Courier New"},
        {"CMSLTT10", "Courier New"},
        {"LMMono10-Regular", "Courier New"},
        {"SFRM1095", "Times New Roman"},
        {"SFBX1095", "Times New Roman"},
        {"SFTI1000", "Times New Roman"},
        {"CMR10", "Times New Roman"},
        {"LMRoman10-Bold", "Times New Roman"},
    };
    for (const auto& [font, family] : cases) {
        pdf2office::run r;
        r.font = font;
        EXPECT_EQ(pdf2office::office_font(r), family) << font;
    }
}

TEST(PageFurniture, PageNumberTexts) {
    for (const char* yes : {"12", "xiv", "- 3 -", "Page 3", "3 / 10", "3 of 10", "page 7"})
        EXPECT_TRUE(pdf2office::page_number_text(yes)) << yes;
    for (const char* no : {"", "Chapter 3", "12345", "3.5", "civil", "Contents"})
        EXPECT_FALSE(pdf2office::page_number_text(no)) << no;
}

} // namespace

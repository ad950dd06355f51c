// Easy-to-edit Word keeps the source's page count when an office opens it: its text frame holds
// the text of every page, and lines stand as far apart as in the PDF.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf2office/pdf2office.h"
#include "pdf_writer.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace {

using engines_test::page_content;

std::filesystem::path convert(const test_support::temp_dir& dir,
                              const std::vector<page_content>& pages) {
    const auto pdf = dir.path() / "in.pdf";
    engines_test::write_pdf(pdf, pages);
    const auto out = dir.path() / "out.docx";
    std::string message;
    EXPECT_EQ(pdf2office::convert_pdf_to_office(pdf, out, pdf2office::office_format::docx, true, {},
                                                message),
              pdf2office::kConverted)
        << message;
    return out;
}

// Four pages of lines 12 points apart from the same top: every fourth runs across the column and
// goes on in the short line under it, the other short lines are paragraphs of their own, so the
// word processor breaks them into the same lines. The third page is full down to its foot, the
// others end 60 points higher.
std::vector<page_content> full_pages();

// Pages of `lines` each, laid out as full_pages() lays them out.
std::vector<page_content> pages_of_lines(const std::vector<int>& counts) {
    std::vector<page_content> pages(counts.size());
    for (size_t i = 0; i < pages.size(); ++i)
        for (int line = 0; line < counts[i]; ++line) {
            const std::string where = std::to_string(line) + " of page " + std::to_string(i);
            pages[i].text(72, 80 + (12.0 * line), 10,
                          line % 4 == 0 ? "The long line " + where +
                                              " runs across most of the column as body text does"
                                        : "Short line " + where + " ends.");
        }
    return pages;
}

std::vector<page_content> full_pages() {
    return pages_of_lines({51, 51, 56, 51});
}

// The number after `attribute="` in the first element named `tag` of the XML; -1 without one.
double attribute_of(const std::string& xml, const std::string& tag, const std::string& attribute) {
    std::smatch found;
    const std::regex pattern("<" + tag + "[^>]* " + attribute + "=\"([0-9.]+)\"");
    return std::regex_search(xml, found, pattern) ? std::stod(found[1]) : -1;
}

TEST(WordPageCount, TextFrameHoldsTheLowestPageOfText) {
    test_support::temp_dir dir;
    const auto document =
        pdf2office_test::zip_member(convert(dir, full_pages()), "word/document.xml");
    // The third page's last line stands 80 + 55 * 12 points down and is about 10 points tall;
    // the frame reaches below it, and starts no lower than the first line's top.
    const double bottom = attribute_of(document, "w:pgMar", "w:bottom") / 20;
    const double top = attribute_of(document, "w:pgMar", "w:top") / 20;
    EXPECT_GT(bottom, 18);
    EXPECT_LT(bottom, 842 - (80 + (55 * 12) + 10)) << document.substr(0, 2000);
    EXPECT_LE(top, 81);
}

bool have_program(const char* name) {
    return test_support::run_program({"sh", "-c", std::string("command -v ") + name}) == 0;
}

TEST(WordPageCount, OfficeOpensTheDocumentWithTheSourcesPages) {
    if (!have_program("soffice") || !have_program("pdfinfo"))
        GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    test_support::temp_dir dir;
    const auto docx = convert(dir, full_pages());
    // The office in a profile of its own, so that a running one is neither used nor disturbed;
    // `timeout` bounds the wait.
    const std::string profile = "-env:UserInstallation=file://" + (dir.path() / "profile").string();
    ASSERT_EQ(test_support::run_program({"timeout", "180", "soffice", profile, "--headless",
                                         "--convert-to", "pdf", "--outdir", dir.path().string(),
                                         docx.string()}),
              0)
        << "soffice failed or took over 3 minutes";
    const auto info = dir.path() / "info.txt";
    ASSERT_EQ(test_support::run_program({"pdfinfo", (dir.path() / "out.pdf").string()}, info), 0);
    std::ifstream in(info);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(text, pages, std::regex("Pages:\\s+([0-9]+)"))) << text;
    EXPECT_EQ(std::stoi(pages[1]), 4);
}

// Slides: each slide's text stands in frames at its place on the slide's page, so an office
// opens the talk with each slide's words on that slide's page over its background, none pushed
// onto the next.
TEST(WordPageCount, EachSlidesTextStaysOnItsOwnPage) {
    if (!have_program("soffice") || !have_program("pdftotext"))
        GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    test_support::temp_dir dir;
    const auto pdf = dir.path() / "slides.pdf";
    const std::vector<std::string> slides = {"Opening words", "Middle part", "Closing words"};
    pdf2office_test::write_slides(pdf, slides);
    const auto docx = dir.path() / "talk.docx";
    std::string message;
    ASSERT_EQ(pdf2office::convert_pdf_to_office(pdf, docx, pdf2office::office_format::docx, true,
                                                {}, message),
              pdf2office::kConverted)
        << message;
    const auto xml = pdf2office_test::zip_member(docx, "word/document.xml");
    EXPECT_GE(pdf2office_test::count_of(xml, "w:vAnchor=\"page\""), slides.size()) << xml;
    const std::string profile = "-env:UserInstallation=file://" + (dir.path() / "profile").string();
    ASSERT_EQ(test_support::run_program({"timeout", "180", "soffice", profile, "--headless",
                                         "--convert-to", "pdf", "--outdir", dir.path().string(),
                                         docx.string()}),
              0)
        << "soffice failed or took over 3 minutes";
    for (size_t page = 1; page <= slides.size(); ++page) {
        SCOPED_TRACE(page);
        const auto text = dir.path() / ("page" + std::to_string(page) + ".txt");
        ASSERT_EQ(test_support::run_program({"pdftotext", "-f", std::to_string(page), "-l",
                                             std::to_string(page),
                                             (dir.path() / "talk.pdf").string(), text.string()}),
                  0);
        const std::string words = test_support::read_file(text);
        for (size_t slide = 0; slide < slides.size(); ++slide)
            EXPECT_EQ(words.find(slides[slide]) != std::string::npos, slide + 1 == page) << words;
    }
}

// Body lines 13 points apart at 10 points: exactly so in Word, where the office font's own line
// would be another height. A line with a larger word in it keeps room for that word.
TEST(WordPageCount, LinesStandAsFarApartAsInThePdf) {
    test_support::temp_dir dir;
    page_content page;
    for (int line = 0; line < 6; ++line)
        page.text(72, 100 + (13.0 * line), 10,
                  line == 5 ? "and the paragraph ends here." : "words of an even paragraph set on");
    page.text_at(72, 842 - 300, 10, "a line with a");
    page.text_at(130, 842 - 300, 16, "LARGE");
    page.text_at(190, 842 - 300, 10, "word in it and");
    page.text_at(72, 842 - 313, 10, "more text below it.");
    const auto document = pdf2office_test::zip_member(convert(dir, {page}), "word/document.xml");
    EXPECT_NE(document.find("w:line=\"260\" w:lineRule=\"exact\""), std::string::npos) << document;
    const size_t large = document.find("LARGE");
    ASSERT_NE(large, std::string::npos);
    const size_t props = document.rfind("w:lineRule=", large);
    EXPECT_EQ(document.compare(props, 20, "w:lineRule=\"atLeast\""), 0)
        << document.substr(props, 40);
}

// Two pages whose text fits a Word page with room to spare (though neither ends early) before a
// full one: the second begins a Word page of its own, as it began a page in the PDF; the full one
// flows on, since a break before it would cost a page wherever the office sets it longer.
TEST(WordPageCount, PageThatFitsBeginsAWordPageAsInThePdf) {
    test_support::temp_dir dir;
    const auto document = pdf2office_test::zip_member(convert(dir, pages_of_lines({46, 46, 56})),
                                                      "word/document.xml");
    EXPECT_EQ(pdf2office_test::count_of(document, "<w:pageBreakBefore/>"), 1u);
    const size_t page_break = document.find("<w:pageBreakBefore/>");
    const size_t second = document.find("line 0 of page 1");
    ASSERT_NE(page_break, std::string::npos);
    // In the paragraph that begins the second page.
    EXPECT_LT(page_break, second);
    EXPECT_LT(document.rfind("<w:p>", second), page_break);
}

// A table's rows no taller than in the PDF: its cells' lines at the text's pitch within the row,
// an empty cell as low as its row, never the document's default paragraph with its space after.
TEST(WordPageCount, TableRowsKeepTheirHeight) {
    test_support::temp_dir dir;
    page_content page;
    page.text(72, 100, 10, "Sales by region, in the order the offices reported them.");
    pdf2office_test::ruled_table(page, {{{"North", "", "12"}, {"South", "East", "7"}}});
    const auto document = pdf2office_test::zip_member(convert(dir, {page}), "word/document.xml");
    const size_t from = document.find("<w:tbl>");
    const size_t to = document.find("</w:tbl>");
    ASSERT_NE(from, std::string::npos);
    const std::string table = document.substr(from, to - from);
    EXPECT_EQ(table.find("<w:p/>"), std::string::npos) << table;
    EXPECT_EQ(pdf2office_test::count_of(table, "<w:p>"),
              pdf2office_test::count_of(table, "w:lineRule=\"exact\""))
        << table;
    const std::regex line("w:line=\"([0-9]+)\"");
    for (std::sregex_iterator at(table.begin(), table.end(), line), end; at != end; ++at)
        EXPECT_LE(std::stoi((*at)[1]), 20 * 20) << "rows are 20 points apart";
}

} // namespace

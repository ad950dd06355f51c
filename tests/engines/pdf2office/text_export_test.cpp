// Plain text and HTML from the editable reading: tables as rows of cells, list items with their
// markers, the failures of reading.

#include <filesystem>

#include <gtest/gtest.h>

#include "pdf2office/html_export.h"
#include "pdf2office/text_export.h"
#include "pdf_writer.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"

namespace {

using engines_test::page_content;
using pdf2office::text_format;

TEST(TextExport, TablesAreRowsOfCellsAndListItemsKeepTheirMarkers) {
    test_support::temp_dir dir;
    page_content page;
    page.text(72, 100, 16, "Sales by region", "F2");
    page.text(72, 140, 10, "- the north grew").text(72, 154, 10, "- the south held");
    pdf2office_test::ruled_table(page, {{{"North", "12", "1,200.50"}, {"South", "7", "35%"}}});
    engines_test::write_pdf(dir.path() / "t.pdf", {page, page_content().text(72, 100, 10, "End")});

    std::string text, message;
    // export_text takes the source path, the format, a set of page numbers to leave out (empty
    // here) and two output strings, and returns a status code; on failure the message explains
    // why.
    ASSERT_EQ(pdf2office::export_text(dir.path() / "t.pdf", text_format::plain, {}, text, message),
              pdf2office::kConverted)
        << message;
    EXPECT_EQ(text, "Sales by region\n\n\u2022 the north grew\n\u2022 the south held\n\n"
                    "Region\tTotal\nNorth\t12\t1,200.50\nSouth\t7\t35%\n\fEnd\n\f");

    std::string html;
    // With page 2 in the excluded set, the HTML carries no element with id "page2", while page 1's
    // list still becomes a ul and its table still has a cell spanning two columns.
    ASSERT_EQ(pdf2office::export_text(dir.path() / "t.pdf", text_format::html, {2}, html, message),
              pdf2office::kConverted);
    EXPECT_NE(html.find("<ul>\n<li>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td colspan=\"2\">"), std::string::npos) << html;
    EXPECT_EQ(html.find("id=\"page2\""), std::string::npos);
}

// Every page repeats the head "User Guide" at y 40 and its own number at y 800; only page 2 gets a
// 7-point note at y 740, between the body and the number.
TEST(TextExport, RunningHeadsPageNumbersAndFootnotesStayOnTheirPage) {
    test_support::temp_dir dir;
    std::vector<page_content> pages;
    for (int n = 1; n <= 3; ++n) {
        page_content page;
        page.text(72, 40, 9, "User Guide").text(72, 100, 10, "Body of page " + std::to_string(n));
        page.text(300, 800, 9, std::to_string(n));
        pages.push_back(page);
    }
    // pages holds copies, so the note goes on page 2 alone.
    pages[1].text(72, 740, 7, "1 A note at the foot of the page.");
    engines_test::write_pdf(dir.path() / "g.pdf", pages);
    std::string text, message;
    // Page 1 is excluded, so the text starts with page 2, and each remaining page keeps head,
    // body, note and number in top-to-bottom order.
    ASSERT_EQ(pdf2office::export_text(dir.path() / "g.pdf", text_format::plain, {1}, text, message),
              pdf2office::kConverted);
    EXPECT_EQ(text, "User Guide\n\nBody of page 2\n\n1 A note at the foot of the page.\n\n2\n\f"
                    "User Guide\n\nBody of page 3\n\n3\n\f");
}

// A slide's text stands at its place over the slide's picture: text drawn white on its title bar
// stays readable.
TEST(TextExport, SlidesInHtmlPlaceTheirTextOverTheSlidesPicture) {
    test_support::temp_dir dir;
    pdf2office_test::write_slides(dir.path() / "s.pdf", {"first point", "second point"});
    std::string html, message;
    ASSERT_EQ(pdf2office::export_text(dir.path() / "s.pdf", text_format::html, {}, html, message),
              pdf2office::kConverted);
    // Two slides give two slide page elements, each with its picture as a base64 PNG data URL in a
    // CSS background and no img element at all.
    EXPECT_EQ(pdf2office_test::count_of(html, "class=\"page slide\""), 2u);
    EXPECT_EQ(pdf2office_test::count_of(html, "background-image:url(data:image/png;base64,iVBOR"),
              2u);
    EXPECT_EQ(pdf2office_test::count_of(html, "<img"), 0u) << "the picture is in the background";
    const auto title = html.find("Slide 1");
    ASSERT_NE(title, std::string::npos);
    EXPECT_LT(title, html.find("first point"));
    // rfind from the position of "first point" finds the nearest absolutely placed paragraph at or
    // before it, so the slide text must be positioned rather than flowed.
    EXPECT_NE(html.rfind("<p style=\"left:12.0pt;top:", html.find("first point")),
              std::string::npos);
}

// Excluding the only page gives kNoPages; a file of plain words and a path that does not exist
// both give kDamaged.
TEST(TextExport, FailuresHaveTheConvertersCodes) {
    test_support::temp_dir dir;
    engines_test::write_pdf(dir.path() / "one.pdf", {page_content().text(72, 100, 10, "One")});
    dir.write("not.pdf", "plain words, no PDF");
    const struct {
        const char* file;
        pdf2office::page_set excluded;
        int status;
    } cases[] = {{"one.pdf", {1}, pdf2office::kNoPages},
                 {"not.pdf", {}, pdf2office::kDamaged},
                 {"missing.pdf", {}, pdf2office::kDamaged}};
    for (const auto& c : cases) {
        // out starts as "stale", so the emptiness check shows that a failed export clears the
        // output rather than leaving it untouched.
        std::string out = "stale", message;
        EXPECT_EQ(pdf2office::export_text(dir.path() / c.file, text_format::plain, c.excluded, out,
                                          message),
                  c.status)
            << c.file;
        EXPECT_TRUE(out.empty()) << c.file;
        EXPECT_FALSE(message.empty()) << c.file;
    }
}

// One and two input bytes pad with "==" and "="; three bytes give four characters with no padding.
TEST(TextExport, Base64PadsTheLastGroup) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(pdf2office::base64(bytes), text);
}

} // namespace

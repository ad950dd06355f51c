// A footnote set right over the page number, with no white between them (a title page's note on
// ctex's manual): the note is taken apart as a footnote and the number is the page's foot, where
// both stayed in the text, the note read in the middle of the page's last lines.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf2office/page_reading.h"
#include "pdf2office/pdf2office.h"
#include "pdf_writer.h"
#include "support/temp_dir.h"

namespace {

using engines_test::page_content;

TEST(FootNotes, NoteRightOverThePageNumberIsANoteAndTheNumberThePageFoot) {
    std::vector<page_content> pages(3);
    for (size_t p = 0; p < pages.size(); ++p) {
        for (int line = 0; line < 40; ++line)
            pages[p].text(72, 100 + 16.0 * line, 10, "Body text of the page, line after line.");
        pages[p].text(72, 745, 6, "1");
        pages[p].text(77, 747, 8, "The note that explains it.");
        pages[p].text(300, 758, 10, std::to_string(p + 1));
    }
    test_support::temp_dir dir;
    const auto pdf = dir.path() / "notes.pdf";
    engines_test::write_pdf(pdf, pages);
    std::vector<pdf2office::page_layout> layouts;
    std::string message;
    ASSERT_EQ(pdf2office::read_analysed_pages(pdf, {}, {}, layouts, message),
              pdf2office::kConverted)
        << message;
    ASSERT_EQ(layouts.size(), 3u);
    for (const auto& page : layouts) {
        ASSERT_EQ(page.notes.size(), 1u) << "page " << page.number;
        EXPECT_NE(page.notes[0].text().find("The note that explains it."), std::string::npos);
        for (const auto& b : page.blocks)
            if (b.type == pdf2office::block::kind::paragraph) {
                EXPECT_EQ(b.text.text().find("note"), std::string::npos) << b.text.text();
                EXPECT_EQ(b.text.text().find_first_not_of("0123456789"), 0u) << "a page number";
            }
    }
}

} // namespace

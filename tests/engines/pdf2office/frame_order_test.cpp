// The order of keep-layout frames: the PDF's, with side notes moved out of the paragraphs they
// stand beside.
#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "pdf2office/frame_order.h"
#include "pdf2office/pdf2office.h"
#include "pdf_writer.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"

namespace {

using pdf2office::box;
using pdf2office::page_layout;

pdf2office::text_line line_at(double x0, double top, double x1, const std::string& text) {
    pdf2office::text_line line;
    line.area = {x0, top, x1, top + 12};
    line.baseline = top + 10;
    line.size = 10;
    line.runs.push_back({text, "Helvetica", 10});
    return line;
}

pdf2office::block paragraph_block(const box& area) {
    pdf2office::block b;
    b.text.area = area;
    return b;
}

// Body lines 0, 1, 3, 4 form one paragraph; line 2 stands at `note_x0` on the height of line 1,
// written in the middle of the paragraph as LaTeX writes a margin note.
page_layout page_with_note(double body_x1, double note_x0) {
    page_layout page;
    page.width = 595;
    page.height = 842;
    page.lines = {line_at(72, 100, body_x1, "one"),
                  line_at(72, 112, body_x1, "two"),
                  line_at(note_x0, 112, note_x0 + 60, "note"),
                  line_at(72, 124, body_x1, "three"),
                  line_at(72, 136, body_x1, "four"),
                  line_at(72, 160, body_x1, "next")};
    page.blocks = {paragraph_block({72, 100, body_x1, 148}),
                   paragraph_block({note_x0, 112, note_x0 + 60, 124}),
                   paragraph_block({72, 160, std::max(body_x1, 400.0), 172})};
    return page;
}

TEST(FrameOrder, SideNotesFollowTheParagraphTheyStandBeside) {
    struct order_case {
        const char* what;
        double body_x1, note_x0;
        std::vector<size_t> order;
    };
    for (const auto& c : {
             order_case{"right margin", 400, 430, {0, 1, 3, 4, 2, 5}},
             order_case{"left margin, the note's box left of the text", 400, 5, {0, 1, 3, 4, 2, 5}},
             // Narrow paragraphs side by side (a matrix read by columns) keep the PDF's order.
             order_case{"narrow columns", 150, 200, {0, 1, 2, 3, 4, 5}},
             // A line cut off at a wide space is under the next paragraph's column, not a note.
             order_case{"under a wider column", 320, 330, {0, 1, 2, 3, 4, 5}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pdf2office::frame_order(page_with_note(c.body_x1, c.note_x0)), c.order);
    }
}

TEST(FrameOrder, LinesOutsideEveryParagraphAndEmptyPagesKeepTheirPlaces) {
    auto page = page_with_note(400, 430);
    page.blocks.clear(); // a page read as a picture: nothing to hold the lines
    EXPECT_EQ(pdf2office::frame_order(page), (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(pdf2office::frame_order(page_layout{}).empty());
}

// Through the converter: a paragraph with a three-line note in the right margin, written in the
// middle of the paragraph's lines.
TEST(KeepLayoutWord, SideNoteIsReadAfterItsParagraphNotInsideIt) {
    test_support::temp_dir dir;
    engines_test::page_content page;
    page.text(72, 60, 14, "A heading above");
    const std::vector<std::string> body = {
        "The first line of a paragraph that runs on for quite a while longer",
        "and a second line where the note is attached to the paragraph as",
        "text, then a third line that goes on with the sentence it started",
        "and a fourth line that carries it on further down the whole page",
        "until the fifth line ends the paragraph here at last, as it must."};
    for (size_t i = 0; i < body.size(); ++i) {
        page.text(72, 100 + 12.0 * static_cast<double>(i), 10, body[i]);
        if (i == 1)
            for (int j = 0; j < 3; ++j)
                page.text(440, 112 + 10.0 * j, 8, std::string("Note line ") + "ABC"[j]);
    }
    page.text(72, 180, 10, "A second paragraph follows the first one below it.");
    const auto pdf = dir.path() / "note.pdf";
    engines_test::write_pdf(pdf, {page});
    const auto docx = dir.path() / "note.docx";
    std::string message;
    ASSERT_EQ(pdf2office::convert_pdf_to_office(pdf, docx, pdf2office::office_format::docx, false,
                                                {}, message),
              pdf2office::kConverted)
        << message;
    const auto document = pdf2office_test::zip_member(docx, "word/document.xml");
    std::vector<std::string> texts;
    const std::regex text("<w:t[^>]*>([^<]*)</w:t>");
    for (std::sregex_iterator t(document.begin(), document.end(), text), end; t != end; ++t)
        texts.push_back((*t)[1]);
    const std::vector<std::string> expected = {
        "A heading above", body[0],
        body[1],           body[2],
        body[3],           body[4],
        "Note line A",     "Note line B",
        "Note line C",     "A second paragraph follows the first one below it."};
    EXPECT_EQ(texts, expected);
}

} // namespace

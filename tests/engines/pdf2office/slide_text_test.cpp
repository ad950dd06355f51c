// Editable slides: text boxes that never overlap, so a title slide's lines set close together do
// not print over each other, and side notes stay beside their text.

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "pdf2office/pdf2office.h"
#include "pdf2office/slide_text_fit.h"
#include "pdf_writer.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace {

using pdf2office::alignment;
using pdf2office::box;
using pdf2office::slide_text;

bool overlap(const box& a, const box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void expect_apart(const std::vector<box>& frames, const std::string& what) {
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_FALSE(overlap(frames[i], frames[j])) << what << ": boxes " << i << " and " << j;
}

TEST(SlideTextFit, BoxesGrowIntoFreeRoomOnlyAndNeverOverlap) {
    const struct {
        const char* what;
        std::vector<slide_text> texts;
    } cases[] = {
        {"title slide",
         {{{60, 60, 300, 108}, alignment::center, 20, 2},   // title
          {{110, 112, 250, 126}, alignment::center, 12, 1}, // subtitle
          {{40, 140, 150, 151}, alignment::left, 10, 1},    // two authors on one line
          {{160, 140, 320, 151}, alignment::left, 10, 1},
          {{80, 152, 280, 162}, alignment::center, 9, 1}, // affiliations a point apart
          {{90, 163, 270, 173}, alignment::center, 9, 1}}},
        {"side note",
         {{{72, 100, 400, 160}, alignment::left, 10, 5},
          {{410, 100, 520, 130}, alignment::left, 8, 3}}},
        {"superscript over the next line",
         {{{100, 100, 150, 112}, alignment::left, 10, 1},
          {{148, 96, 156, 104}, alignment::left, 6, 1}}},
        {"rows of a matrix whose line boxes reach a tenth of a point into each other",
         {{{73.6, 207.2, 83, 218.2}, alignment::left, 9, 1},
          {{73.6, 218.1, 83, 231.4}, alignment::left, 9, 1},
          {{90.1, 218.1, 99.6, 231.4}, alignment::left, 9, 1}}},
        {"table cells beside a paragraph",
         {{{72, 100, 150, 112}, alignment::left, 0, 1, true},
          {{150, 100, 230, 112}, alignment::left, 0, 1, true},
          {{240, 100, 330, 112}, alignment::left, 10, 1}}},
    };
    for (const auto& c : cases) {
        const auto fits = pdf2office::fit_slide_text(c.texts, 362, 272);
        ASSERT_EQ(fits.size(), c.texts.size()) << c.what;
        std::vector<box> frames;
        for (size_t i = 0; i < fits.size(); ++i) {
            const auto& f = fits[i].frame;
            frames.push_back(f);
            EXPECT_TRUE(f.x0 >= 0 && f.y0 >= 0 && f.x1 <= 362 && f.y1 <= 272) << c.what << " " << i;
            EXPECT_GT(fits[i].scale, 0.39) << c.what << " " << i;
            EXPECT_LE(fits[i].scale, 1.0) << c.what << " " << i;
            if (c.texts[i].fixed) {
                EXPECT_EQ(f.x0, c.texts[i].area.x0) << c.what << " " << i;
            }
        }
        expect_apart(frames, c.what);
    }
    // The title's box reaches down to the subtitle and no further; a text with room to spare is
    // left at its size, and the note keeps its place beside the paragraph.
    const auto title = pdf2office::fit_slide_text(cases[0].texts, 362, 272);
    EXPECT_LE(title[0].frame.y1, 112);
    EXPECT_EQ(title[1].scale, 1.0);
    const auto note = pdf2office::fit_slide_text(cases[1].texts, 595, 842);
    EXPECT_LE(note[0].frame.x1, 410);
    EXPECT_EQ(note[1].frame.x0, 410);
    EXPECT_EQ(note[1].frame.y0, 100);
}

// A beamer title slide, every line centred on the slide: a two-line title (its second line the
// longer, so the lines read as one paragraph), a subtitle, two authors on one line and two
// affiliation lines set a point apart.
void write_title_slide(const std::filesystem::path& pdf) {
    const std::string content = "BT /F1 20 Tf 67.6 220 Td (Splitting Long Sequences) Tj ET "
                                "BT /F1 20 Tf 30.4 198 Td (Under Perfect Rules of Phylogeny) Tj ET "
                                "BT /F1 12 Tf 139.3 170 Td (A Short Subtitle) Tj ET "
                                "BT /F1 10 Tf 82 140 Td (Jennifer Grammaton) Tj ET "
                                "BT /F1 10 Tf 187.2 140 Td (Tobias Hartmannsen) Tj ET "
                                "BT /F1 9 Tf 110 126 Td (University of Somewhere, Germany) Tj ET "
                                "BT /F1 9 Tf 139.2 116 Td (Other Institute, Israel) Tj ET";
    pdf2office_test::write_slide(pdf, content);
}

TEST(SlideTextFit, TitleSlideTextBoxesStayApartInTheEditablePresentation) {
    test_support::temp_dir dir;
    write_title_slide(dir.path() / "title.pdf");
    std::string message;
    ASSERT_EQ(pdf2office::convert_pdf_to_office(dir.path() / "title.pdf", dir.path() / "t.pptx",
                                                pdf2office::office_format::pptx, true, {}, message),
              0)
        << message;
    const auto slide = pdf2office_test::zip_member(dir.path() / "t.pptx", "ppt/slides/slide1.xml");
    std::vector<box> frames;
    std::string texts;
    const std::regex text("<a:t>([^<]*)</a:t>");
    for (const auto& s : pdf2office_test::placed_shapes(slide, "p:sp")) {
        frames.push_back({s.x0, s.y0, s.x1, s.y1});
        for (std::sregex_iterator t(s.xml.begin(), s.xml.end(), text), end; t != end; ++t)
            texts += std::string((*t)[1]) + "|";
    }
    EXPECT_GE(frames.size(), 5u) << slide;
    expect_apart(frames, "title slide");
    for (const char* words : {"Splitting Long Sequences", "Jennifer Grammaton",
                              "Tobias Hartmannsen", "Other Institute, Israel"})
        EXPECT_NE(texts.find(words), std::string::npos) << words << " in " << texts;
    EXPECT_NE(slide.find("algn=\"ctr\""), std::string::npos) << "centred lines stay centred";
    // The title's two lines are one box, centred, broken where the page broke them: the office's
    // wider substitute font would break them elsewhere.
    const auto first = slide.find("Splitting Long Sequences");
    const auto second = slide.find("Under Perfect Rules");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    const auto between = slide.substr(first, second - first);
    EXPECT_NE(between.find("</a:p><a:p><a:pPr algn=\"ctr\""), std::string::npos) << between;
    EXPECT_EQ(between.find("</p:sp>"), std::string::npos) << between;
}

// A paragraph running on over a page end is one paragraph for Word, but each slide shows its own
// page's part of it.
TEST(SlideTextFit, EachSlideKeepsItsOwnPartOfAParagraphRunningOverThePageEnd) {
    test_support::temp_dir dir;
    engines_test::page_content first, second;
    first.text(72, 100, 10, "The first page holds a paragraph whose sentence runs on")
        .text(72, 114, 10, "over the end of the page and");
    second.text(72, 100, 10, "continues at the top of the second page.");
    engines_test::write_pdf(dir.path() / "run.pdf", {first, second});
    std::string message;
    ASSERT_EQ(pdf2office::convert_pdf_to_office(dir.path() / "run.pdf", dir.path() / "r.pptx",
                                                pdf2office::office_format::pptx, true, {}, message),
              0)
        << message;
    const auto one = pdf2office_test::zip_member(dir.path() / "r.pptx", "ppt/slides/slide1.xml");
    const auto two = pdf2office_test::zip_member(dir.path() / "r.pptx", "ppt/slides/slide2.xml");
    EXPECT_NE(one.find("over the end of the page and"), std::string::npos) << one;
    EXPECT_EQ(one.find("continues at the top"), std::string::npos) << one;
    EXPECT_NE(two.find("continues at the top of the second page."), std::string::npos) << two;
}

// A document's running head and foot keep their places on each slide, and come first and last in
// the slide's order, as a reader meets them.
TEST(SlideTextFit, RunningHeadComesFirstAndTheFootLastOnEachSlide) {
    test_support::temp_dir dir;
    std::vector<engines_test::page_content> pages(3);
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].text(100, 40, 9, "User Manual");
        pages[i].text(290, 790, 9, std::to_string(i + 1));
        for (int line = 0; line < 40; ++line)
            pages[i].text(100, 100 + (12 * line), 10, "A line of body text here.");
    }
    engines_test::write_pdf(dir.path() / "manual.pdf", pages);
    std::string message;
    ASSERT_EQ(pdf2office::convert_pdf_to_office(dir.path() / "manual.pdf", dir.path() / "m.pptx",
                                                pdf2office::office_format::pptx, true, {}, message),
              0)
        << message;
    const auto slide = pdf2office_test::zip_member(dir.path() / "m.pptx", "ppt/slides/slide2.xml");
    const auto head = slide.find(">User Manual<");
    const auto body = slide.find("A line of body text here.");
    const auto foot = slide.find("<a:t>2</a:t>");
    ASSERT_NE(head, std::string::npos) << slide;
    ASSERT_NE(body, std::string::npos) << slide;
    ASSERT_NE(foot, std::string::npos) << slide;
    EXPECT_LT(head, body) << "the running head is read first";
    EXPECT_GT(foot, slide.rfind("A line of body text here.")) << "the page number is read last";
}

} // namespace

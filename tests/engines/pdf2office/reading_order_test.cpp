// Reading order on what real documents lay out: a framed listing with numbered lines beside its
// framed output, lines whose boxes a tall glyph stretches, a key/description list, note marks
// before their words, and a paragraph running over a page end in outputs that keep each page's
// text on its page.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf2office/page_reading.h"
#include "pdf2office/pdf2office.h"
#include "pdf2office/reading_order.h"
#include "pdf_writer.h"
#include "support/temp_dir.h"

namespace {

using engines_test::page_content;
using pdf2office::box;

constexpr double kPageHeight = 842;

// Paragraph texts page by page, as every writer reads them.
std::vector<std::vector<std::string>> read_pages(const std::vector<page_content>& pages,
                                                 bool join_pages = true) {
    test_support::temp_dir dir;
    const auto pdf = dir.path() / "sample.pdf";
    engines_test::write_pdf(pdf, pages);
    std::vector<pdf2office::page_layout> layouts;
    std::string message;
    EXPECT_EQ(pdf2office::read_analysed_pages(pdf, {}, {}, layouts, message, join_pages),
              pdf2office::kConverted)
        << message;
    std::vector<std::vector<std::string>> out;
    for (const auto& page : layouts) {
        out.emplace_back();
        for (const auto& b : page.blocks)
            out.back().push_back(b.type == pdf2office::block::kind::paragraph ? b.text.text()
                                                                              : "<table>");
    }
    return out;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& t : texts)
        all += t + "\n";
    return all;
}

// A listing in a frame with its line numbers in the frame's left margin (tiny type, as fancyvrb
// sets them), one line a baseline (from the page's top).
void numbered_frame(page_content& page, double left, double right, double top,
                    const std::vector<std::string>& code) {
    page.rect(left, top, right - left, 12.0 * static_cast<double>(code.size()) + 6);
    for (size_t i = 0; i < code.size(); ++i) {
        const double baseline = kPageHeight - (top + 12.0 * static_cast<double>(i + 1));
        page.text_at(left - 8, baseline, 4.5, std::to_string(i + 1));
        page.text_at(left + 8, baseline, 8, code[i], "F5");
    }
}

// The page writes the output's frame and then the listing's, whose first line stands higher than
// the output's top: each frame is read whole, every number at the start of its line.
TEST(ReadingOrder, FramedListingBesideItsOutputIsReadFrameByFrameWithItsLineNumbers) {
    page_content page;
    page.text(72, 90, 10, "The listing at the right prints the two lines shown at the left of it.");
    numbered_frame(page, 72, 200, 140, {"First verbatim line.", "Second verbatim line."});
    numbered_frame(
        page, 225, 420, 128,
        {"\\begin{Verbatim}", "First verbatim line.", "Second verbatim line.", "\\end{Verbatim}"});
    page.text(72, 200, 10, "After the example the text goes on across the whole width again.");
    const auto texts = read_pages({page})[0];
    const std::vector<std::string> want{"1 First verbatim line.",  "2 Second verbatim line.",
                                        "1 \\begin{Verbatim}",     "2 First verbatim line.",
                                        "3 Second verbatim line.", "4 \\end{Verbatim}"};
    auto at = std::find(texts.begin(), texts.end(), want.front());
    ASSERT_NE(at, texts.end()) << joined(texts);
    for (const auto& w : want) {
        ASSERT_NE(at, texts.end()) << joined(texts);
        EXPECT_EQ(*at++, w) << joined(texts);
    }
    ASSERT_NE(at, texts.end()) << joined(texts);
    EXPECT_EQ(at->rfind("After the example", 0), 0u) << joined(texts);
}

// Items level with each other are pieces of one row only when they stand side by side: a line
// whose box a tall bracket or a superscript stretches into its neighbour's stays on its own row,
// whichever the page wrote first.
TEST(ReadingOrder, LinesWithStretchedBoxesKeepTheirOrderAndPiecesOfARowStayARow) {
    struct case_t {
        const char* what;
        box upper, lower;
    };
    const case_t cases[] = {
        {"a line over one with tall brackets", {72.05, 511.5, 420, 528.8}, {72, 523.7, 420, 533.7}},
        {"a line under one a superscript raises", {72, 416.9, 420, 430.1}, {72, 416.4, 200, 442.3}},
    };
    for (const auto& c : cases) {
        for (bool upper_first : {true, false}) {
            const std::vector<box> items = upper_first ? std::vector<box>{c.upper, c.lower}
                                                       : std::vector<box>{c.lower, c.upper};
            std::vector<size_t> order;
            for (const auto& g : pdf2office::reading_order(items))
                order.insert(order.end(), g.begin(), g.end());
            const std::vector<size_t> want =
                upper_first ? std::vector<size_t>{0, 1} : std::vector<size_t>{1, 0};
            EXPECT_EQ(order, want) << c.what << (upper_first ? "" : ", written lower first");
        }
    }
    // Pieces of a justified line cut at wide spaces, written right piece first.
    const std::vector<box> row{{160, 100, 300, 110}, {72, 100, 150, 110}};
    std::vector<size_t> order;
    for (const auto& g : pdf2office::reading_order(row))
        order.insert(order.end(), g.begin(), g.end());
    EXPECT_EQ(order, (std::vector<size_t>{1, 0}));
    // Pieces of a Chinese line whose full-width punctuation reaches into the next piece.
    const std::vector<box> cjk{
        {130.5, 387.7, 253, 398.2}, {263.5, 384, 287.9, 401.2}, {277.6, 384, 470.1, 401.2}};
    order.clear();
    for (const auto& g : pdf2office::reading_order(cjk))
        order.insert(order.end(), g.begin(), g.end());
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2}));
}

// A list of addresses with what each offers, alone on its page (no text across the page to cut
// it into rows): each address is read with its entry, an entry running on to a second line
// included, not all the addresses and then all the entries.
TEST(ReadingOrder, KeyDescriptionListAloneOnItsPageIsReadRowByRow) {
    struct entry {
        const char* key;
        std::vector<std::string> lines;
    };
    const entry list[] = {
        {"http://www.example.org", {"The home page, with the latest news of the", "project."}},
        {"http://forum.example.org", {"The forum: questions, answers and talk."}},
        {"ftp://ftp.example.org", {"The files to download and to share with all."}},
    };
    page_content page;
    double top = 100;
    for (const auto& e : list) {
        page.text(72, top, 10, e.key);
        for (const auto& line : e.lines) {
            page.text(200, top, 10, line);
            top += 12;
        }
        top += 10;
    }
    auto texts = read_pages({page})[0];
    ASSERT_EQ(texts.size(), 3u) << joined(texts);
    for (auto& t : texts) // a key shorter than the others stands a tab from its entry
        std::replace(t.begin(), t.end(), '\t', ' ');
    EXPECT_EQ(texts[0],
              "http://www.example.org The home page, with the latest news of the project.");
    EXPECT_EQ(texts[1], "http://forum.example.org The forum: questions, answers and talk.");
    EXPECT_EQ(texts[2], "ftp://ftp.example.org The files to download and to share with all.");
}

// A note mark raised by half its size or more is a word apart from the word after it; one raised
// less runs into it, as other readers of the page take them.
TEST(ReadingOrder, NoteMarkRaisedByHalfItsSizeStandsAWordApart) {
    page_content page;
    page.text(72, 100, 10, "Text of the page above the two lines that open with a mark.");
    page.text_at(72, 504, 6, "1").text_at(75.6, 500, 10, "Apart from its mark.");
    page.text_at(72, 462.6, 6, "2").text_at(75.6, 460, 10, "Run into its mark.");
    const auto all = joined(read_pages({page})[0]);
    EXPECT_NE(all.find("1 Apart from its mark."), std::string::npos) << all;
    EXPECT_NE(all.find("2Run into its mark."), std::string::npos) << all;
}

// Word reads a paragraph that runs on over a page end as one; slides and sheets keep each page's
// text on its page.
TEST(ReadingOrder, ParagraphOverAPageEndIsJoinedOnlyForFlowingText) {
    page_content first, second;
    first.text(72, 700, 10, "This paragraph starts at the foot of the first page and runs on");
    first.text(72, 712, 10, "over the end of the page, where the sentence is not yet over, and");
    second.text(72, 80, 10, "it ends at the top of the second page.");
    second.text(72, 110, 10, "A new paragraph follows on the second page.");
    const auto flowing = read_pages({first, second}, true);
    ASSERT_FALSE(flowing[0].empty());
    EXPECT_NE(flowing[0].back().find("and it ends at the top"), std::string::npos)
        << joined(flowing[0]);
    const auto paged = read_pages({first, second}, false);
    ASSERT_FALSE(paged[1].empty());
    EXPECT_EQ(paged[1].front(), "it ends at the top of the second page.") << joined(paged[1]);
}

} // namespace

// The PDF tools page's typed-text rules: split points, quality, pages per file, the quality
// buttons.

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "jobs/pdf_tools_input.h"

namespace {

std::string gbk(const char* utf8) {
    return utility::utf8_to_gbk(utf8);
}

// Each case gives the typed text, the text the box should then show, and the points read from it.
// corrected must be true exactly when those two texts differ. For example, "4,," is shown as "4,"
// and counts as corrected, while "50,20,20" stays as typed but still reads as the sorted,
// duplicate-free {20, 50}.
TEST(PdfToolsInput, SplitPointsFollowTheTypedText) {
    const struct {
        const char* name;
        std::string typed;
        std::string shown;
        std::optional<std::vector<int>> points;
    } cases[] = {
        {"full-width comma typed last", gbk("20，"), "20,", std::vector<int>{20}},
        {"full-width comma pasted inside", gbk("5，10"), "5,10", std::vector<int>{5, 10}},
        {"sorted without duplicates", "50,20,20", "50,20,20", std::vector<int>{20, 50}},
        {"zero dropped", "0,7", "0,7", std::vector<int>{7}},
        {"letter removed again", "12a", "12", std::vector<int>{12}},
        {"Chinese character removed whole", "3" + gbk("页"), "3", std::vector<int>{3}},
        {"five digits cut to four", "12345", "1234", std::vector<int>{1234}},
        {"comma alone leaves nothing", ",", "", std::nullopt},
        {"two commas cut back", "4,,", "4,", std::vector<int>{4}},
    };
    for (const auto& c : cases) {
        const auto read = jobs::read_split_points(c.typed);
        EXPECT_EQ(read.text, c.shown) << c.name;
        EXPECT_EQ(read.corrected, c.shown != c.typed) << c.name;
        EXPECT_EQ(read.points, c.points) << c.name;
    }
}

// Quality is kept between 1 and 100. "101" is cut back to "10" with quality 10, and "7x" loses the
// letter. "0" and "05" both leave an empty box and no quality at all.
TEST(PdfToolsInput, QualityIsOneToAHundred) {
    const struct {
        std::string typed;
        std::string shown;
        std::optional<int> quality;
    } cases[] = {
        {"0", "", std::nullopt}, {"101", "10", 10}, {"100", "100", 100},
        {"30", "30", 30},        {"7x", "7", 7},    {"05", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = jobs::read_quality(c.typed);
        EXPECT_EQ(read.text, c.shown) << c.typed;
        EXPECT_EQ(read.quality, c.quality) << c.typed;
    }
}

// zoom_quality steps the current text by one and gives nullopt when the step would leave 1..100.
// An empty box counts as nothing, so +1 gives 1 and -1 gives nothing.
TEST(PdfToolsInput, QualityButtonsStopAtTheEnds) {
    EXPECT_EQ(jobs::zoom_quality("100", +1), std::nullopt);
    EXPECT_EQ(jobs::zoom_quality("1", -1), std::nullopt);
    EXPECT_EQ(jobs::zoom_quality("30", +1), 31);
    EXPECT_EQ(jobs::zoom_quality("30", -1), 29);
    EXPECT_EQ(jobs::zoom_quality("", +1), 1); // an emptied box goes up from nothing
    EXPECT_EQ(jobs::zoom_quality("", -1), std::nullopt);
}

TEST(PdfToolsInput, PagesPerFileReadsTheDigits) {
    // Empty text and "0" both read as 0 pages per file.
    EXPECT_EQ(jobs::read_pages_per_file(""), 0);
    EXPECT_EQ(jobs::read_pages_per_file("12"), 12);
    EXPECT_EQ(jobs::read_pages_per_file("0"), 0);
}

} // namespace

#include <gtest/gtest.h>

#include "recognition/reading_order.h"
#include "recognition/script.h"

namespace {

using namespace recognition;

TextLine line(const char* text, int left, int top, int right, int bottom) {
    return TextLine{text, left, top, right, bottom, 1.0f};
}

std::vector<std::string> order_of(std::vector<TextLine> lines, const std::vector<Box>& rules = {}) {
    // The engine's order is no order: start from the reverse of the expected one.
    std::reverse(lines.begin(), lines.end());
    put_in_reading_order(lines, rules);
    std::vector<std::string> texts;
    for (const auto& l : lines)
        texts.push_back(l.text);
    return texts;
}

using texts = std::vector<std::string>;

TEST(ReadingOrder, TwoColumnsUnderAHeadingAreReadColumnByColumn) {
    // Rows of the columns at the same heights, and a line slightly turned (a taller box).
    EXPECT_EQ(order_of({line("title", 100, 50, 1900, 120), line("L1", 100, 200, 950, 260),
                        line("L2", 100, 280, 950, 350), line("L3", 100, 360, 700, 420),
                        line("R1", 1050, 200, 1900, 260), line("R2", 1050, 280, 1900, 340),
                        line("foot", 100, 600, 1900, 660)}),
              (texts{"title", "L1", "L2", "L3", "R1", "R2", "foot"}));
}

TEST(ReadingOrder, AHeadingAcrossTheColumnsEndsTheColumnsAboveIt) {
    EXPECT_EQ(order_of({line("A1", 100, 100, 900, 150), line("B1", 1000, 100, 1900, 150),
                        line("middle", 100, 200, 1900, 250), line("A2", 100, 300, 900, 350),
                        line("B2", 1000, 300, 1900, 350)}),
              (texts{"A1", "B1", "middle", "A2", "B2"}));
}

TEST(ReadingOrder, ARuledTableIsReadRowByRow) {
    std::vector<TextLine> cells;
    std::vector<Box> rules;
    for (int row = 0; row < 3; ++row) {
        const int top = 100 + row * 100;
        rules.push_back({50, top - 20, 1550, top - 16});
        for (int column = 0; column < 3; ++column) {
            const std::string name = "r" + std::to_string(row) + "c" + std::to_string(column);
            cells.push_back(line("", 80 + column * 500, top, 300 + column * 500, top + 50));
            cells.back().text = name;
        }
    }
    EXPECT_EQ(order_of(cells, rules),
              (texts{"r0c0", "r0c1", "r0c2", "r1c0", "r1c1", "r1c2", "r2c0", "r2c1", "r2c2"}));
    // Without the rules the same boxes are columns of short lines.
    EXPECT_EQ(order_of(cells).front(), "r0c0");
    EXPECT_EQ(order_of(cells)[1], "r1c0");
}

TEST(ReadingOrder, ACellWhoseBoxReachesIntoTheRuleBelowStaysInItsRow) {
    // From a table turned by 0.6 degrees: the last header's box ends where the rule's box is
    // halfway down (bottom 529, rule 518..541).
    const std::vector<Box> rules = {
        {233, 398, 2277, 421}, {232, 518, 2276, 541}, {231, 637, 2275, 661}};
    EXPECT_EQ(order_of({line("name", 255, 430, 474, 511), line("date", 1294, 442, 1514, 518),
                        line("budget", 1814, 445, 2101, 529), line("plant", 251, 550, 472, 633),
                        line("2024", 1294, 561, 1568, 639), line("120.5", 1810, 565, 1961, 647)},
                       rules),
              (texts{"name", "date", "budget", "plant", "2024", "120.5"}));
}

TEST(ReadingOrder, PiecesOfOneRowGoLeftToRight) {
    EXPECT_EQ(order_of({line("Zhang", 100, 100, 300, 150), line("Wei", 330, 104, 450, 152),
                        line("next", 100, 200, 450, 250)}),
              (texts{"Zhang", "Wei", "next"}));
}

TEST(ReadingOrder, NoLinesAndOneLine) {
    EXPECT_TRUE(order_of({}).empty());
    EXPECT_EQ(order_of({line("only", 1, 2, 3, 4)}), texts{"only"});
}

TEST(Script, ChineseIsTwoHanCharactersOrMore) {
    EXPECT_TRUE(has_chinese("城市与交通"));
    EXPECT_TRUE(has_chinese("会议于2024年召开 ERP"));
    EXPECT_FALSE(has_chinese("Rivers and Towns"));
    EXPECT_FALSE(has_chinese("one speck 口 misread"));
    EXPECT_FALSE(has_chinese("（，。）：fullwidth punctuation only"));
    EXPECT_FALSE(has_chinese(""));
    EXPECT_FALSE(has_chinese("\xe5\x9f")); // cut short
}

} // namespace

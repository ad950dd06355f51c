// Text facts the analysis relies on: list markers, joining lines, ligatures.
#include <gtest/gtest.h>

#include "pdf2office/stext_lines.h"
#include "pdf2office/text_rules.h"

namespace {

using pdf2office::list_marker;

TEST(TextRules, ListMarkers) {
    struct row {
        const char* text;
        list_marker kind;
        size_t length;
        int number;
    };
    const row rows[] = {
        {"\u2022 item", list_marker::bullet, 4, 1}, {"- item", list_marker::bullet, 2, 1},
        {"\u2022", list_marker::bullet, 3, 1},      {"12. item", list_marker::number, 4, 12},
        {"3) item", list_marker::number, 3, 3},     {"(4) item", list_marker::number, 4, 4},
        {"b. item", list_marker::number, 3, 2},     {"-5 degrees", list_marker::none, 0, 1},
        {"3.14 is pi", list_marker::none, 0, 1},    {"2024. A year", list_marker::none, 0, 1},
        {"Dr. Who", list_marker::none, 0, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const auto m = pdf2office::match_list_marker(r.text);
        EXPECT_EQ(m.kind, r.kind);
        if (r.kind != list_marker::none) {
            EXPECT_EQ(m.length, r.length);
            EXPECT_EQ(m.number, r.number);
        }
    }
}

// A hyphen before a lowercase word is dropped; it stays before a capital, between digits, and when
// a space precedes it. Two lines of CJK text join with no space, but a space is added before
// following Latin text.
TEST(TextRules, JoiningLines) {
    struct row {
        const char* text;
        const char* next;
        const char* joined;
    };
    const row rows[] = {
        {"the effi-", "cient way", "the efficient way"},
        {"well-", "Known", "well-Known"},
        {"ends", "here", "ends here"},
        {"\u4E2D\u6587", "\u6BB5\u843D", "\u4E2D\u6587\u6BB5\u843D"},
        {"\u4E2D\u6587", "PDF", "\u4E2D\u6587 PDF"},
        {"1999-", "2000", "1999-2000"},
        {"a dash -", "then", "a dash - then"},
    };
    for (const auto& r : rows) {
        std::string text = r.text;
        pdf2office::join_line_text(text, r.next);
        EXPECT_EQ(text, r.joined);
    }
}

// The ligature code points U+FB01 to U+FB03 expand to "fi", "fl" and "ffi", and other characters
// are appended as UTF-8 unchanged.
TEST(TextRules, LigatureCharactersBecomeLetters) {
    std::string text;
    for (int c : std::initializer_list<int>{0xFB01, 'n', 'e', ' ', 0xFB02, 'o', 'w', ' ', 0xFB03,
                                            'x', 0x4E2D})
        pdf2office::append_letters(text, c);
    EXPECT_EQ(text, "fine flow ffix\u4E2D");
}

} // namespace

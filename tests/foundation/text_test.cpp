#include <gtest/gtest.h>

#include "foundation/text.h"

namespace {

TEST(TrimSpaces, RemovesOnlyOuterBlanks) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"  two words  ", "two words"}, {"", ""}, {"   ", ""}, {"\tkept\n", "\tkept\n"},
        {" \t x \n ", "\t x \n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utility::trim_spaces(c.input), c.expected) << '"' << c.input << '"';
    }
}

} // namespace

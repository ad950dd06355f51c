#include <gtest/gtest.h>

#include "platform/shared_library.h"

namespace {

TEST(shared_library, finds_a_function_of_a_library_and_says_why_when_it_cannot) {
    std::string error;
    void* found = platform::library_symbol("libz.so.1", "zlibVersion", error);
    ASSERT_NE(found, nullptr) << error;
    const auto version = reinterpret_cast<const char* (*)()>(found)();
    EXPECT_EQ(version[0], '1');

    error.clear();
    EXPECT_EQ(platform::library_symbol("libz.so.1", "no_such_function", error), nullptr);
    EXPECT_NE(error.find("no_such_function"), std::string::npos) << error;

    error.clear();
    EXPECT_EQ(platform::library_symbol("/nonexistent/kalpora_web.so", "kalpora_web_engine", error),
              nullptr);
    EXPECT_NE(error.find("/nonexistent/kalpora_web.so"), std::string::npos) << error;
}

} // namespace

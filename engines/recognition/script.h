#pragma once
// What a page is written in, from a sample of its text.

#include <string_view>

namespace recognition {

// Whether UTF-8 text holds Chinese: at least two Han characters (one could be a misread speck).
bool has_chinese(std::string_view utf8);

} // namespace recognition

#pragma once
// Unicode character classes of UTF-8 text, as ICU judges them (Chinese characters are letters).

#include <string>
#include <string_view>

namespace platform {

// The UTF-8 text with every character dropped that is neither a letter, a digit nor white space.
// Malformed bytes are dropped too. Thread-safe; never throws.
std::string keep_letters_digits_spaces(std::string_view utf8);

} // namespace platform

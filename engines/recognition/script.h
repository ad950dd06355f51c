#pragma once
// What a page is written in: from a sample of its text, or from the shapes of its ink.

#include <string_view>

#include "recognition/recognition.h"

namespace recognition {

// Whether UTF-8 text holds Chinese: at least two Han characters (one could be a misread speck).
bool has_chinese(std::string_view utf8);

// Lines of text seen in a few narrow strips across the page, and how many of them look like Han
// script: a Han character is a cluster of ink about as wide as the line is high that fills the
// line's height, where Latin letters are narrower or shorter. Costs a few milliseconds.
struct InkSample {
    int lines = 0;
    int han_lines = 0;
};
InkSample sample_ink(const GrayImage& page);

} // namespace recognition

#include "jobs/pdf_tools_input.h"

#include <algorithm>
#include <charconv>
#include <regex>

namespace jobs {
namespace {

constexpr std::string_view kFullWidthComma = "\xA3\xAC"; // "，" in GBK

// Byte length of the GBK character at `at` (a lead byte from 0x81 starts two bytes).
std::size_t char_length(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    return lead >= 0x81 && at + 1 < text.size() ? 2 : 1;
}

// Start of the text's last character.
std::size_t last_char_start(const std::string& text) {
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); at += char_length(text, at))
        start = at;
    return start;
}

// Every full-width comma becomes ",", character by character, so that the trail byte of one
// character and the lead byte of the next are never taken for a comma.
std::string with_plain_commas(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = char_length(text, at);
        const std::string_view character(text.data() + at, length);
        if (character == kFullWidthComma)
            out += ',';
        else
            out += character;
        at += length;
    }
    return out;
}

// Drops last characters until the text is acceptable or empty.
template <typename Acceptable>
std::string cut_back(std::string text, Acceptable acceptable) {
    while (!text.empty() && !acceptable(text))
        text.erase(last_char_start(text));
    return text;
}

int leading_number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : 0;
}

bool is_split_points(const std::string& text) {
    static const std::regex pattern(R"((\d{1,4},{1})+|^\d{1,4}(,{1}\d{1,4})+|\d{1,4})");
    return std::regex_match(text, pattern);
}

bool is_quality(const std::string& text) {
    static const std::regex pattern("[1-9]|[1-9][0-9]|[1][0][0]");
    return std::regex_match(text, pattern);
}

std::vector<int> points_of(const std::string& text) {
    std::vector<int> points;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        if (const int value = leading_number(std::string_view(text).substr(from, comma - from)))
            points.push_back(value);
        from = comma + 1;
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

} // namespace

SplitPointsText read_split_points(const std::string& gbk_text) {
    SplitPointsText out;
    out.text = cut_back(with_plain_commas(gbk_text), is_split_points);
    out.corrected = out.text != gbk_text;
    if (!out.text.empty())
        out.points = points_of(out.text);
    return out;
}

QualityText read_quality(const std::string& gbk_text) {
    QualityText out;
    out.text = cut_back(gbk_text, is_quality);
    out.corrected = out.text != gbk_text;
    if (!out.text.empty())
        out.quality = leading_number(out.text);
    return out;
}

int read_pages_per_file(const std::string& gbk_text) {
    return leading_number(gbk_text);
}

std::optional<int> zoom_quality(const std::string& gbk_text, int step) {
    const int quality = leading_number(gbk_text);
    if (step < 0 && quality > 1)
        return quality - 1;
    if (step > 0 && quality != 100)
        return quality + 1;
    return std::nullopt;
}

} // namespace jobs

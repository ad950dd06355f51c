#include "toolkit/attribute_values.h"

#include <charconv>
#include <vector>

namespace toolkit::detail {
namespace {

std::string_view strip(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::vector<int> parse_ints(std::string_view text) {
    std::vector<int> values;
    while (true) {
        auto comma = text.find(',');
        values.push_back(parse_int(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return values;
        text.remove_prefix(comma + 1);
    }
}

} // namespace

bool parse_bool(std::string_view text) {
    text = strip(text);
    return text == "true" || text == "1";
}

int parse_int(std::string_view text) {
    text = strip(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

rect parse_rect(std::string_view text) {
    auto v = parse_ints(text);
    v.resize(4, 0);
    return {v[0], v[1], v[2], v[3]};
}

size parse_size(std::string_view text) {
    auto v = parse_ints(text);
    v.resize(2, 0);
    return {v[0], v[1]};
}

colour parse_colour(std::string_view text) {
    text = strip(text);
    int base = 10;
    if (text.starts_with('#')) {
        text.remove_prefix(1);
        base = 16;
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    colour value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    if (base == 16 && text.size() == 6)
        value |= 0xFF000000u;
    return value;
}

} // namespace toolkit::detail

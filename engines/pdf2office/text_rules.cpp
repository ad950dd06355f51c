#include "pdf2office/text_rules.h"

#include <cctype>

namespace pdf2office {
namespace {

int decode_at(std::string_view text, size_t i, size_t* length) {
    const auto b = static_cast<unsigned char>(text[i]);
    int n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (i + n > text.size())
        n = 1;
    int c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    *length = static_cast<size_t>(n);
    return c;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

const std::string_view kBullets[] = {"\u2022", "\u25E6", "\u25AA", "\u25A0", "\u25CF", "\u25CB",
                                     "\u2013", "\u00B7", "\uF0B7", "\uF0A7", "\u2023", "\u2043",
                                     "\u27A2", "\u2219", "-",      "*"};

marker_match bullet_at_start(std::string_view text) {
    for (auto bullet : kBullets) {
        if (text.substr(0, bullet.size()) != bullet)
            continue;
        size_t end = bullet.size();
        if (end < text.size() && !is_blank(text[end]))
            continue;
        while (end < text.size() && is_blank(text[end]))
            ++end;
        return {list_marker::bullet, end, 1};
    }
    return {};
}

marker_match number_at_start(std::string_view text) {
    size_t i = 0;
    const bool paren = !text.empty() && text[0] == '(';
    if (paren)
        ++i;
    int number = 0;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - digits < 3)
        number = number * 10 + (text[i++] - '0');
    if (i == digits) {
        if (i < text.size() && std::islower(static_cast<unsigned char>(text[i])))
            number = text[i++] - 'a' + 1;
        else
            return {};
    }
    if (i >= text.size() || (paren ? text[i] != ')' : (text[i] != '.' && text[i] != ')')))
        return {};
    ++i;
    if (i < text.size() && !is_blank(text[i]))
        return {};
    while (i < text.size() && is_blank(text[i]))
        ++i;
    return {list_marker::number, i, number};
}

} // namespace

marker_match match_list_marker(std::string_view text) {
    const auto bullet = bullet_at_start(text);
    if (bullet.kind != list_marker::none)
        return bullet;
    return number_at_start(text);
}

int first_char(std::string_view text) {
    size_t length = 0;
    return text.empty() ? 0 : decode_at(text, 0, &length);
}

int last_char(std::string_view text) {
    if (text.empty())
        return 0;
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    size_t length = 0;
    return decode_at(text, i, &length);
}

bool is_cjk(int c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

size_t char_count(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

namespace {

bool ascii_letter(int c, bool lower_only) {
    if (c <= 0 || c >= 128)
        return false;
    return lower_only ? std::islower(c) != 0 : std::isalpha(c) != 0;
}

} // namespace

line_join join_of(std::string_view text, std::string_view next) {
    if (text.empty() || next.empty() || text.back() == ' ')
        return line_join::direct;
    const int before = text.size() >= 2 ? last_char(text.substr(0, text.size() - 1)) : 0;
    const bool word_before = before > 0 && before < 128 && std::isalnum(before) != 0;
    if (text.back() == '-' && word_before) {
        // A word broken at the line end goes on in lower case; anything else after a hyphen
        // (a compound, a range of numbers) keeps it and takes no space.
        return ascii_letter(first_char(next), true) && ascii_letter(before, false)
                   ? line_join::drop_hyphen
                   : line_join::direct;
    }
    if (is_cjk(last_char(text)) && is_cjk(first_char(next)))
        return line_join::direct;
    return line_join::space;
}

void join_line_text(std::string& text, std::string_view next) {
    switch (join_of(text, next)) {
    case line_join::drop_hyphen:
        text.pop_back();
        break;
    case line_join::space:
        text += ' ';
        break;
    case line_join::direct:
        break;
    }
    text.append(next);
}

bool has_leader(std::string_view text) {
    int dots = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c != ' ')
            dots = 0;
        if (dots >= 4)
            return true;
    }
    return false;
}

} // namespace pdf2office

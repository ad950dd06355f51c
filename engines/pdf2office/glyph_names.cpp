#include "pdf2office/glyph_names.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace pdf2office {
namespace {

// Glyph names are short; longer ones are not looked up.
constexpr size_t kLongestName = 63;

// The letters of the standard ligature characters U+FB00 to U+FB06.
constexpr std::string_view kLigatureLetters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};

bool add(glyph_letters& out, int c) noexcept {
    if (out.count >= static_cast<int>(out.letters.size()))
        return false;
    out.letters[static_cast<size_t>(out.count++)] = c;
    return true;
}

// Adds the letters of one code point, a ligature character as its letters.
bool add_letters(glyph_letters& out, int c) noexcept {
    if (c < 0xFB00 || c > 0xFB06)
        return add(out, c);
    for (const char letter : kLigatureLetters[c - 0xFB00])
        if (!add(out, letter))
            return false;
    return true;
}

int hex_value(std::string_view digits) noexcept {
    int value = 0;
    for (const char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        else
            return -1;
        value = (value * 16) + v;
    }
    return value;
}

bool valid_char(int c) noexcept {
    return c > 0x20 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// "uniXXXX" (one or more groups of four) or "uXXXX" to "uXXXXXX": their code points in order.
bool add_hex_name(glyph_letters& out, std::string_view name) noexcept {
    if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
        for (size_t at = 3; at < name.size(); at += 4) {
            const int c = hex_value(name.substr(at, 4));
            if (!valid_char(c) || !add_letters(out, c))
                return false;
        }
        return true;
    }
    if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
        const int c = hex_value(name.substr(1));
        return valid_char(c) && add_letters(out, c);
    }
    return false;
}

// One part of a name (no '_' and no '.'): its letters.
bool add_part(glyph_letters& out, std::string_view part) noexcept {
    if (part.empty() || part.size() > kLongestName)
        return false;
    char name[kLongestName + 1];
    part.copy(name, part.size());
    name[part.size()] = '\0';
    const int c = fz_unicode_from_glyph_name_strict(name);
    if (c > 0)
        return add_letters(out, c);
    return add_hex_name(out, part);
}

// The name without a variant suffix: "fi.alt" gives "fi".
std::string_view base_of(std::string_view name) noexcept {
    const auto dot = name.find('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

glyph_letters letters_of(std::string_view base) noexcept {
    glyph_letters out;
    size_t start = 0;
    while (start <= base.size()) {
        const auto end = base.find('_', start);
        const auto part = base.substr(start, end == std::string_view::npos ? end : end - start);
        if (!add_part(out, part))
            return {};
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return out;
}

} // namespace

glyph_letters ligature_letters(std::string_view name) noexcept {
    const auto base = base_of(name);
    glyph_letters out = letters_of(base);
    // A ligature has several letters: a single letter's name ("f", "f.sc") is not one.
    return out.count >= 2 ? out : glyph_letters{};
}

glyph_letters name_letters(std::string_view name) noexcept {
    return letters_of(base_of(name));
}

int dingbat_mark(std::string_view name) noexcept {
    struct mark {
        std::string_view name;
        int c;
    };
    // The marks a check box or radio button draws (check, cross, circle, square, diamond, star),
    // and their neighbours in the font.
    static constexpr mark kMarks[] = {
        {"a19", 0x2713}, {"a20", 0x2714}, {"a21", 0x2715}, {"a22", 0x2716}, {"a23", 0x2717},
        {"a24", 0x2718}, {"a25", 0x2719}, {"a35", 0x2605}, {"a71", 0x25CF}, {"a72", 0x274D},
        {"a73", 0x25A0}, {"a74", 0x274F}, {"a78", 0x25C6}, {"a79", 0x2756}, {"a81", 0x25D7},
    };
    for (const auto& m : kMarks)
        if (m.name == name)
            return m.c;
    return 0;
}

} // namespace pdf2office

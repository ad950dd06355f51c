#pragma once
// Small facts about text that the layout analysis relies on: list markers, CJK characters,
// where words end. Text is UTF-8.

#include <string>
#include <string_view>

namespace pdf2office {

enum class list_marker { none, bullet, number };

struct marker_match {
    list_marker kind = list_marker::none;
    size_t length = 0; // bytes of the marker and the blanks after it
    int number = 1;    // for numbers: the item's number
};

// A bullet ("•", "◦", "▪", "-", ...) or a number ("3.", "3)", "(3)", "b.") at the start of a
// paragraph. Numbers need a following blank; a lone marker (all the text) also counts.
marker_match match_list_marker(std::string_view text);

// Code point of the first or last character (0 for empty text).
int first_char(std::string_view text);
int last_char(std::string_view text);

// Han, kana, hangul and full-width punctuation: no spaces between such characters.
bool is_cjk(int c);

// Dot leaders in the text: four dots in a row, blanks between them allowed.
bool has_leader(std::string_view text);

// Characters in the text (UTF-8 sequences).
size_t char_count(std::string_view text);

enum class line_join { space, direct, drop_hyphen };

// How the text of a following line joins a paragraph's text: a hyphen that split a word is
// dropped, other hyphens (compounds, number ranges) stay without a space after them, CJK
// characters meet without a space, anything else gets one space.
line_join join_of(std::string_view text, std::string_view next);

// Appends next to text the way join_of says.
void join_line_text(std::string& text, std::string_view next);

} // namespace pdf2office

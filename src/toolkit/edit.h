#pragma once
// CEditUI: a one-line text box. Text set by the program sends nothing; text the user types goes
// through Type() (or the screen backend), which honours the length limit (in characters, a GBK
// double-byte character counting once) and the digits-only rule, and sends "textchanged" after
// every accepted character.

#include "toolkit/label.h"

namespace toolkit {

class CEditUI : public CLabelUI {
public:
    std::string GetClass() const override { return "Edit"; }

    // Grey hint shown while the box is empty.
    const std::string& GetCueText() const { return cue_text_; }
    void SetCueText(std::string text);
    // 0 = no limit.
    int GetMaxChar() const { return max_char_; }
    void SetMaxChar(int count) { max_char_ = count < 0 ? 0 : count; }
    bool IsNumberOnly() const { return number_only_; }
    void SetNumberOnly(bool value) { number_only_ = value; }
    bool IsPasswordMode() const { return password_; }
    void SetPasswordMode(bool value) { password_ = value; }
    bool IsReadOnly() const { return read_only_; }
    void SetReadOnly(bool value) { read_only_ = value; }
    // A box of several lines takes line breaks ("\n"); a one-line box drops them. Typed "\r"s are
    // always dropped.
    bool IsMultiLine() const { return multi_line_; }
    void SetMultiLine(bool value) { multi_line_ = value; }

    // Replaces the text; the caret goes to the start (as with the system's edit boxes).
    void SetText(std::string text) override;

    // Caret position as a byte offset into the text.
    std::size_t GetCaret() const { return caret_; }
    void SetCaret(std::size_t offset);
    void SetCaretToEnd() { SetCaret(GetText().size()); }

    // The user types GBK text at the caret, one character at a time. Returns how many
    // characters were accepted (0 when the box is hidden, disabled or read-only).
    int Type(std::string_view gbk_text);
    // The user deletes the character before the caret; false when there is none.
    bool Backspace();
    // A screen's text box changed the whole text (an edit, a paste): the text is taken as it is
    // (the box has applied the rules) with the caret at the given offset, and "textchanged" is
    // sent when the text differs.
    void UserReplaceText(std::string gbk_text, std::size_t caret);

    void SetAttribute(std::string_view name, std::string_view value) override;

private:
    std::string cue_text_;
    int max_char_ = 0;
    bool number_only_ = false;
    bool password_ = false;
    bool read_only_ = false;
    bool multi_line_ = false;
    std::size_t caret_ = 0;
};

// Number of characters of a GBK text (a lead byte from 0x81 starts a two-byte character).
std::size_t gbk_char_count(std::string_view gbk);
// Byte length of the GBK character starting at text[at].
std::size_t gbk_char_length(std::string_view gbk, std::size_t at);

} // namespace toolkit

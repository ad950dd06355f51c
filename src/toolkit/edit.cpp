#include "toolkit/edit.h"

#include "toolkit/attribute_values.h"
#include "toolkit/notify.h"
#include "toolkit/paint_manager.h"

namespace toolkit {

std::size_t gbk_char_length(std::string_view gbk, std::size_t at) {
    if (at >= gbk.size())
        return 0;
    auto lead = static_cast<unsigned char>(gbk[at]);
    return lead >= 0x81 && lead <= 0xFE && at + 1 < gbk.size() ? 2 : 1;
}

std::size_t gbk_char_count(std::string_view gbk) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < gbk.size(); at += gbk_char_length(gbk, at))
        ++count;
    return count;
}

void CEditUI::SetCueText(std::string text) {
    cue_text_ = std::move(text);
    Changed();
}

void CEditUI::SetText(std::string text) {
    CLabelUI::SetText(std::move(text));
    // As with the system's edit boxes, text put in by the program leaves the caret at the start.
    caret_ = 0;
}

void CEditUI::SetCaret(std::size_t offset) {
    caret_ = offset > GetText().size() ? GetText().size() : offset;
}

int CEditUI::Type(std::string_view gbk_text) {
    if (!IsReallyVisible() || !IsEnabled() || read_only_)
        return 0;
    int accepted = 0;
    for (std::size_t at = 0; at < gbk_text.size();) {
        auto length = gbk_char_length(gbk_text, at);
        auto character = gbk_text.substr(at, length);
        at += length;
        if (number_only_ && (length != 1 || character[0] < '0' || character[0] > '9'))
            continue;
        if (character == "\r" || (character == "\n" && !multi_line_))
            continue; // lines end with "\n" alone
        std::string text = GetText();
        if (max_char_ > 0 && gbk_char_count(text) >= static_cast<std::size_t>(max_char_))
            continue;
        text.insert(caret_, character);
        caret_ += length;
        CLabelUI::SetText(std::move(text));
        ++accepted;
        if (auto* manager = GetManager())
            manager->SendNotify(this, notify_type::textchanged);
    }
    return accepted;
}

bool CEditUI::Backspace() {
    if (!IsReallyVisible() || !IsEnabled() || read_only_ || caret_ == 0)
        return false;
    std::string text = GetText();
    // Find the start of the character that ends at the caret.
    std::size_t start = 0;
    for (std::size_t at = 0; at < caret_; at += gbk_char_length(text, at))
        start = at;
    text.erase(start, caret_ - start);
    caret_ = start;
    CLabelUI::SetText(std::move(text));
    if (auto* manager = GetManager())
        manager->SendNotify(this, notify_type::textchanged);
    return true;
}

void CEditUI::UserReplaceText(std::string gbk_text, std::size_t caret) {
    if (gbk_text == GetText())
        return;
    CLabelUI::SetText(std::move(gbk_text));
    SetCaret(caret);
    if (auto* manager = GetManager())
        manager->SendNotify(this, notify_type::textchanged);
}

void CEditUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "cuetext" || name == "prompttext")
        SetCueText(std::string(value));
    else if (name == "maxchar")
        SetMaxChar(detail::parse_int(value));
    else if (name == "numberonly")
        SetNumberOnly(detail::parse_bool(value));
    else if (name == "password")
        SetPasswordMode(detail::parse_bool(value));
    else if (name == "readonly")
        SetReadOnly(detail::parse_bool(value));
    else if (name == "multiline")
        SetMultiLine(detail::parse_bool(value));
    else
        CLabelUI::SetAttribute(name, value);
}

} // namespace toolkit

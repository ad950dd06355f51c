/*
 * Connects a multi-line QPlainTextEdit to a CEditUI. show_state writes the edit's state in with
 * updating_ set, so those changes are not reported back. user_changed cuts the user's text to the
 * limit and reports it in GBK.
 */
#include "toolkit/qt/text_box.h"

#include <QTextCursor>

#include "platform/encoding.h"
#include "toolkit/edit.h"

namespace toolkit::qt {
namespace {

std::string gbk_of(const QString& text) {
    return platform::utf8_to_gbk(text.toStdString());
}

} // namespace

text_box::text_box(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true); // as in a dialog's other boxes, Tab moves on
    // textChanged fires for the program's own setPlainText calls too; updating_ filters those out.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!updating_)
            user_changed();
    });
}

void text_box::show_state(const CEditUI& edit) {
    max_char_ = edit.GetMaxChar();
    const QString text = QString::fromStdString(platform::gbk_to_utf8(edit.GetText()));
    updating_ = true;
    // Replacing equal text would only move the caret and count as a change.
    if (toPlainText() != text)
        setPlainText(text);
    setPlaceholderText(QString::fromStdString(platform::gbk_to_utf8(edit.GetCueText())));
    setReadOnly(edit.IsReadOnly());
    updating_ = false;
}

void text_box::user_changed() {
    QString text = toPlainText();
    int caret = textCursor().position();
    // A paste may overrun the limit that typing keeps: the end is cut off.
    if (max_char_ > 0 && text.size() > max_char_) {
        text.truncate(max_char_);
        updating_ = true;
        setPlainText(text);
        updating_ = false;
        caret = static_cast<int>(text.size());
        QTextCursor cursor = textCursor();
        cursor.setPosition(caret);
        setTextCursor(cursor);
    }
    if (on_user_change)
        on_user_change(gbk_of(text), gbk_of(text.left(caret)).size());
}

} // namespace toolkit::qt

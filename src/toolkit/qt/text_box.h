#pragma once
// The widget of a multi-line edit box (internal to the Qt backend). It shows the toolkit edit's
// text, cue text and read-only state, keeps the user's typing within the edit's character limit,
// and reports each change the user makes with the whole text and the caret. User-interface thread.

#include <QPlainTextEdit>
#include <functional>
#include <string>

namespace toolkit {
class CEditUI;
}

namespace toolkit::qt {

class text_box : public QPlainTextEdit {
public:
    explicit text_box(QWidget* parent);

    // Called after the user changed the text: the GBK text and the caret's byte offset in it.
    std::function<void(std::string gbk_text, std::size_t caret)> on_user_change;

    // Shows the edit's state; the program's own text changes are not reported back.
    void show_state(const CEditUI& edit);

private:
    void user_changed();

    int max_char_ = 0;
    bool updating_ = false;
};

} // namespace toolkit::qt

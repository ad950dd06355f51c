#pragma once
// A label whose plain one-line text ends in "…" where it does not fit (internal to the Qt
// backend). text() stays the whole text; shown_text() is what the label draws. Rich text, images
// and wrapped text are drawn as QLabel draws them. User-interface thread.

#include <QLabel>

namespace toolkit::qt {

class elide_label : public QLabel {
public:
    using QLabel::QLabel;

    QString shown_text() const;
    bool is_elided() const { return shown_text() != text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool plain_one_line() const;
};

} // namespace toolkit::qt

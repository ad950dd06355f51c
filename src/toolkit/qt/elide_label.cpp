#include "toolkit/qt/elide_label.h"

#include <QPainter>
#include <QStyle>

namespace toolkit::qt {

bool elide_label::plain_one_line() const {
    return textFormat() == Qt::PlainText && !wordWrap() && pixmap().isNull() && !movie() &&
           !text().contains('\n');
}

QString elide_label::shown_text() const {
    if (!plain_one_line())
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void elide_label::paintEvent(QPaintEvent* event) {
    QString shown = shown_text();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    // QLabel would cut the text off; draw the shortened text as it draws its own.
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

} // namespace toolkit::qt

/*
 * Paints the bar itself instead of leaving it to the style: a rounded track first, then the done
 * part from its left end over it.
 */
#include "toolkit/qt/slim_progress.h"

#include <QPainter>
#include <algorithm>

namespace toolkit::qt {

void slim_progress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track is the thickness, capped at the widget's height, and centred. A radius of half the
    // height rounds the ends fully.
    qreal height = std::min(thickness_, this->height());
    QRectF track(0, (this->height() - height) / 2.0, width(), height);
    qreal radius = height / 2.0;
    painter.setBrush(palette().color(QPalette::Midlight));
    painter.drawRoundedRect(track, radius, radius);
    // Computed in long long, so a range such as INT_MIN..INT_MAX cannot overflow. An empty range,
    // or a value at or below the minimum, shows the track alone.
    long long span = static_cast<long long>(maximum()) - minimum();
    if (span <= 0 || value() <= minimum())
        return;
    qreal done = std::clamp(qreal(value() - minimum()) / qreal(span), 0.0, 1.0);
    QRectF part = track;
    // For example, a 6 px track 300 px wide at 1 of 100 needs 3 px. It is drawn 6 px wide, so it
    // stays a round dot.
    part.setWidth(std::max(height, track.width() * done));
    auto group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setBrush(palette().color(group, QPalette::Highlight));
    painter.drawRoundedRect(part, radius, radius);
}

} // namespace toolkit::qt

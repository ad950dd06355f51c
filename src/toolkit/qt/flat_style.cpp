#include "toolkit/qt/flat_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace toolkit::qt {
namespace {

constexpr int indicator_size = 16;

QRectF indicator_box(const QStyleOption& option) {
    QRectF box(0, 0, indicator_size, indicator_size);
    box.moveCenter(QRectF(option.rect).center());
    return box.adjusted(0.5, 0.5, -0.5, -0.5);
}

QColor frame_colour(const QStyleOption& option, bool on) {
    const QPalette& p = option.palette;
    if (!(option.state & QStyle::State_Enabled))
        return on ? p.color(QPalette::Disabled, QPalette::Highlight) : p.color(QPalette::Mid);
    if (on || (option.state & QStyle::State_MouseOver))
        return p.color(QPalette::Highlight);
    return p.color(QPalette::Mid);
}

void draw_check(const QStyleOption& option, QPainter& painter) {
    bool on = option.state & (QStyle::State_On | QStyle::State_NoChange);
    QRectF box = indicator_box(option);
    QColor frame = frame_colour(option, on);
    painter.setPen(frame);
    painter.setBrush(on ? frame : option.palette.color(QPalette::Base));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(
        QPen(option.palette.color(QPalette::Base), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (option.state & QStyle::State_NoChange) {
        painter.drawLine(QPointF(box.left() + 4, box.center().y()),
                         QPointF(box.right() - 4, box.center().y()));
    } else if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + 3.5, box.center().y());
        tick.lineTo(box.left() + 6.5, box.bottom() - 4);
        tick.lineTo(box.right() - 3.5, box.top() + 4.5);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
}

void draw_radio(const QStyleOption& option, QPainter& painter) {
    bool on = option.state & QStyle::State_On;
    QRectF box = indicator_box(option);
    QColor frame = frame_colour(option, on);
    painter.setPen(QPen(frame, on ? 1.5 : 1));
    painter.setBrush(option.palette.color(QPalette::Base));
    painter.drawEllipse(box);
    if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(frame);
        painter.drawEllipse(box.center(), 4, 4);
    }
}

void draw_arrow(const QStyleOption& option, QPainter& painter) {
    QPointF c = QRectF(option.rect).center();
    QColor ink = option.palette.color(option.state & QStyle::State_Enabled ? QPalette::Active
                                                                           : QPalette::Disabled,
                                      QPalette::Text);
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF({c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)}));
}

} // namespace

flat_style::flat_style(QStyle* base) : QProxyStyle(base) {}

void flat_style::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton &&
        element != PE_IndicatorArrowDown) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (element == PE_IndicatorCheckBox)
        draw_check(*option, *painter);
    else if (element == PE_IndicatorRadioButton)
        draw_radio(*option, *painter);
    else
        draw_arrow(*option, *painter);
    painter->restore();
}

int flat_style::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return indicator_size;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
        return 8;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

} // namespace toolkit::qt

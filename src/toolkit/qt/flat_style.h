#pragma once
// The base style under the skin's style sheet (internal to the Qt backend): Qt's Fusion style with
// flat check boxes, option dots and drop-down arrows drawn in the palette's colours (the sheet
// cannot draw a check mark without image files). User-interface thread.

#include <QProxyStyle>

namespace toolkit::qt {

class flat_style : public QProxyStyle {
public:
    // Takes ownership of base (Qt's rule for proxy styles).
    explicit flat_style(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace toolkit::qt

#pragma once
// A progress bar drawn as a slim rounded track (the palette's Midlight) with the done part in
// the highlight colour, centred in whatever height the layout gives it (internal to the Qt
// backend). User-interface thread.

#include <QProgressBar>

namespace toolkit::qt {

class slim_progress : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

    // Height of the track in pixels (at least 2; the widget's height at most).
    void set_thickness(int pixels) { thickness_ = pixels < 2 ? 2 : pixels; }
    int thickness() const { return thickness_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int thickness_ = 6;
};

} // namespace toolkit::qt

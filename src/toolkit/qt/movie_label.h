#pragma once
// A label that plays an animated image (GIF) from bytes held in memory, scaled down to fit and
// centred (internal to the Qt backend). A still image plays as its one frame. User-interface
// thread.

#include <QBuffer>
#include <QByteArray>
#include <QLabel>
#include <QMovie>
#include <memory>
#include <string>

namespace toolkit::qt {

class movie_label : public QLabel {
public:
    explicit movie_label(QWidget* parent = nullptr);
    ~movie_label() override;

    // Starts over with new bytes; the same bytes again change nothing. Empty bytes show nothing.
    void set_animation(const std::string& bytes);
    // Runs or pauses the animation (paused on the frame it shows).
    void set_playing(bool playing);
    bool is_playing() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QByteArray bytes_;
    // Declared in this order so that the movie goes before the buffer it reads.
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QMovie> movie_;
    QSize frame_size_;
};

} // namespace toolkit::qt

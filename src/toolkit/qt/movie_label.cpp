#include "toolkit/qt/movie_label.h"

#include <QImageReader>
#include <string_view>

namespace toolkit::qt {

movie_label::movie_label(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
}

movie_label::~movie_label() {
    setMovie(nullptr);
}

void movie_label::set_animation(const std::string& bytes) {
    // Called on every refresh of the window: compare in place rather than copy.
    std::string_view held(bytes_.constData(), std::size_t(bytes_.size()));
    if (held == bytes && (movie_ || bytes.empty()))
        return;
    setMovie(nullptr);
    movie_.reset();
    buffer_.reset();
    bytes_ = QByteArray(bytes.data(), qsizetype(bytes.size()));
    if (bytes_.isEmpty())
        return;
    QBuffer probe(&bytes_);
    probe.open(QIODevice::ReadOnly);
    frame_size_ = QImageReader(&probe).size();
    buffer_ = std::make_unique<QBuffer>(&bytes_);
    buffer_->open(QIODevice::ReadOnly);
    movie_ = std::make_unique<QMovie>(buffer_.get());
    movie_->setCacheMode(QMovie::CacheAll);
    fit();
    setMovie(movie_.get());
    movie_->jumpToFrame(0);
}

void movie_label::set_playing(bool playing) {
    if (!movie_ || !movie_->isValid())
        return;
    if (playing && movie_->state() == QMovie::NotRunning)
        movie_->start();
    else if (playing && movie_->state() == QMovie::Paused)
        movie_->setPaused(false);
    else if (!playing && movie_->state() == QMovie::Running)
        movie_->setPaused(true);
}

bool movie_label::is_playing() const {
    return movie_ && movie_->state() == QMovie::Running;
}

void movie_label::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void movie_label::fit() {
    if (!movie_ || !frame_size_.isValid())
        return;
    QSize room = contentsRect().size();
    if (room.isEmpty())
        return;
    bool too_big = frame_size_.width() > room.width() || frame_size_.height() > room.height();
    QSize shown = too_big ? frame_size_.scaled(room, Qt::KeepAspectRatio) : frame_size_;
    if (movie_->scaledSize() != shown)
        movie_->setScaledSize(shown);
}

} // namespace toolkit::qt

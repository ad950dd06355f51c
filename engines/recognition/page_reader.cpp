#include <leptonica/allheaders.h>

#include "recognition/recognition.h"
#include "recognition/tesseract_reader.h"

namespace recognition {

class PageReader::Impl {
public:
    explicit Impl(ReaderOptions options) : options_(std::move(options)) {}

    ReadResult read(const std::filesystem::path& image) {
        Pix* page = pixRead(image.c_str());
        if (page == nullptr)
            return ReadFailure{FailureKind::unreadable, "cannot read the image " + image.string()};
        auto result = tesseract_.read(page);
        pixDestroy(&page);
        return result;
    }

    ReadResult read(const GrayImage& image) { return tesseract_.read(image); }

private:
    ReaderOptions options_;
    TesseractReader tesseract_;
};

PageReader::PageReader(ReaderOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

PageReader::~PageReader() = default;

ReadResult PageReader::read(const std::filesystem::path& image) {
    return impl_->read(image);
}

ReadResult PageReader::read(const GrayImage& image) {
    return impl_->read(image);
}

std::optional<ReadFailure> missing_engine(Engine engine, const ReaderOptions&) {
    if (engine == Engine::ppocr)
        return ReadFailure{FailureKind::engine_missing, "the PP-OCRv4 recogniser is not built yet"};
    return tesseract_missing();
}

} // namespace recognition

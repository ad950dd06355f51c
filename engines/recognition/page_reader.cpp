#include <leptonica/allheaders.h>

#include "recognition/page_image.h"
#include "recognition/ppocr_reader.h"
#include "recognition/recogniser_lookup.h"
#include "recognition/recognition.h"
#include "recognition/script.h"
#include "recognition/tesseract_reader.h"

namespace recognition {

// Automatic choice, as the benchmark (bench/ocr) measured it: PP-OCRv4 reads Chinese with a fifth
// of Tesseract's errors in about its time, Tesseract reads English without errors where PP-OCRv4
// makes some, and Tesseract alone loses the order of Chinese columns. The shapes of the page's ink
// tell a page with Han lines from one without in milliseconds (a probe by the recogniser costs a
// process start); only a page with one or two Han-looking lines asks the recogniser to read the
// starts of a few lines. When the recogniser cannot run here or fails on a page, Tesseract reads
// it.
class PageReader::Impl {
public:
    explicit Impl(ReaderOptions options) : options_(std::move(options)), ppocr_(options_) {}

    ReadResult read(const GrayImage& page) {
        switch (options_.engine) {
        case Engine::tesseract:
            return tesseract_.read(page);
        case Engine::ppocr:
            return read_ppocr(page);
        case Engine::automatic:
            break;
        }
        if (ppocr_usable_ && chinese(page)) {
            auto result = ppocr_.read(page);
            if (result) {
                failures_in_a_row_ = 0;
                return result;
            }
            note_failure(result.failure());
        }
        return tesseract_.read(page);
    }

private:
    static constexpr int kSureHanLines = 3;
    static constexpr int kGiveUp = 3;

    ReadResult read_ppocr(const GrayImage& page) {
        if (auto failure = ppocr_.begin_page(page))
            return *failure;
        return ppocr_.read(page);
    }

    // Whether the page goes to PP-OCRv4, with the page handed over when it does.
    bool chinese(const GrayImage& page) {
        const auto ink = sample_ink(page);
        if (ink.han_lines == 0)
            return false;
        if (ppocr_.begin_page(page))
            return false;
        if (ink.han_lines >= kSureHanLines)
            return true;
        const auto sample = ppocr_.probe();
        if (const auto* failure = std::get_if<ReadFailure>(&sample)) {
            note_failure(*failure);
            return false;
        }
        return has_chinese(std::get<std::string>(sample));
    }

    // A recogniser that is missing, or fails on several pages in a row, is not asked again.
    void note_failure(const ReadFailure& failure) {
        if (failure.kind == FailureKind::engine_missing || ++failures_in_a_row_ >= kGiveUp)
            ppocr_usable_ = false;
    }

    ReaderOptions options_;
    TesseractReader tesseract_;
    PpocrReader ppocr_;
    bool ppocr_usable_ = true;
    int failures_in_a_row_ = 0;
};

PageReader::PageReader(ReaderOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

PageReader::~PageReader() = default;

ReadResult PageReader::read(const std::filesystem::path& image) {
    const auto page = load_gray(image);
    if (!page)
        return ReadFailure{FailureKind::unreadable, "cannot read the image " + image.string()};
    return impl_->read(*page);
}

ReadResult PageReader::read(const GrayImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.stride < image.width || !image.pixels)
        return ReadFailure{FailureKind::unreadable, "the page image is empty"};
    return impl_->read(image);
}

std::optional<ReadFailure> missing_engine(Engine engine, const ReaderOptions& options) {
    if (engine == Engine::ppocr) {
        std::string missing;
        if (!find_recogniser(options.program_folder, missing))
            return ReadFailure{FailureKind::engine_missing, missing};
        return std::nullopt;
    }
    return tesseract_missing();
}

} // namespace recognition

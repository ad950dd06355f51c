#include "recognition/tesseract_reader.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace recognition {
namespace {

constexpr int kUsualScanDpi = 300;

// One line of the iterator's current position; empty text for a line of nothing but blanks.
TextLine current_line(tesseract::ResultIterator& it) {
    TextLine line;
    const std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_TEXTLINE));
    if (text)
        line.text = text.get();
    while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == ' '))
        line.text.pop_back();
    it.BoundingBox(tesseract::RIL_TEXTLINE, &line.left, &line.top, &line.right, &line.bottom);
    line.confidence = it.Confidence(tesseract::RIL_TEXTLINE) / 100.0f;
    return line;
}

} // namespace

TesseractReader::TesseractReader() : api_(std::make_unique<tesseract::TessBaseAPI>()) {}

TesseractReader::~TesseractReader() {
    api_->End();
}

std::optional<ReadFailure> TesseractReader::load() {
    if (loaded_)
        return std::nullopt;
    for (const char* languages : {"chi_sim+eng", "eng"}) {
        if (api_->Init(nullptr, languages, tesseract::OEM_DEFAULT) == 0) {
            api_->SetPageSegMode(tesseract::PSM_AUTO);
            // Chinese has no blanks between words: keep the spacing the page shows.
            api_->SetVariable("preserve_interword_spaces", "1");
            loaded_ = true;
            return std::nullopt;
        }
    }
    return ReadFailure{FailureKind::engine_missing,
                       "Tesseract's chi_sim and eng models are not installed"};
}

ReadResult TesseractReader::read(Pix* page) {
    if (auto missing = load())
        return *missing;
    if (pixGetXRes(page) <= 0)
        pixSetResolution(page, kUsualScanDpi, kUsualScanDpi); // unknown: the usual resolution
    api_->SetImage(page);
    return lines(pixGetWidth(page), pixGetHeight(page));
}

ReadResult TesseractReader::read(const GrayImage& page) {
    if (auto missing = load())
        return *missing;
    api_->SetImage(page.pixels.get(), page.width, page.height, 1, page.stride);
    api_->SetSourceResolution(page.dpi);
    return lines(page.width, page.height);
}

ReadResult TesseractReader::lines(int width, int height) {
    if (api_->Recognize(nullptr) != 0) {
        api_->Clear();
        return ReadFailure{FailureKind::engine_failed, "Tesseract could not read the page"};
    }
    PageText page;
    page.width = width;
    page.height = height;
    page.engine = Engine::tesseract;
    const std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            auto line = current_line(*it);
            if (!line.text.empty())
                page.lines.push_back(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api_->Clear();
    return page;
}

std::optional<ReadFailure> tesseract_missing() {
    TesseractReader reader;
    Pix* blank = pixCreate(8, 8, 8);
    if (blank == nullptr)
        return ReadFailure{FailureKind::engine_failed, "out of memory"};
    pixSetAllArbitrary(blank, 255);
    auto result = reader.read(blank);
    pixDestroy(&blank);
    if (!result && result.failure().kind == FailureKind::engine_missing)
        return result.failure();
    return std::nullopt;
}

} // namespace recognition

#include "ocrtxt/recognizer.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

namespace ocrtxt {

recognizer::recognizer() : api_(std::make_unique<tesseract::TessBaseAPI>()) {}

recognizer::~recognizer() {
    api_->End();
}

bool recognizer::init() {
    for (const char* languages : {"chi_sim+eng", "eng"}) {
        if (api_->Init(nullptr, languages, tesseract::OEM_DEFAULT) == 0) {
            api_->SetPageSegMode(tesseract::PSM_AUTO);
            // Chinese has no blanks between words: keep the spacing the page shows.
            api_->SetVariable("preserve_interword_spaces", "1");
            return true;
        }
    }
    return false;
}

std::optional<std::string> recognizer::read(const gray_image& image) {
    api_->SetImage(image.pixels.get(), image.width, image.height, 1, image.stride);
    api_->SetSourceResolution(image.dpi);
    return recognise();
}

std::optional<std::string> recognizer::read(Pix* image) {
    if (pixGetXRes(image) <= 0)
        pixSetResolution(image, 300, 300); // unknown: the usual scan resolution
    api_->SetImage(image);
    return recognise();
}

std::optional<std::string> recognizer::recognise() {
    if (api_->Recognize(nullptr) != 0)
        return std::nullopt;
    const std::unique_ptr<char[]> text(api_->GetUTF8Text());
    api_->Clear();
    if (!text)
        return std::nullopt;
    return std::string(text.get());
}

} // namespace ocrtxt

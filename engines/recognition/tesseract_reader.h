#pragma once
// Lines of a page with Tesseract 5: the Simplified Chinese and English models together, or English
// alone when the Chinese model is missing. One reader per thread.

#include <memory>

#include "recognition/recognition.h"

struct Pix;
namespace tesseract {
class TessBaseAPI;
}

namespace recognition {

class TesseractReader {
public:
    TesseractReader();
    ~TesseractReader();
    TesseractReader(const TesseractReader&) = delete;
    TesseractReader& operator=(const TesseractReader&) = delete;

    // Loads the models on first use; a failure of kind engine_missing when none can be loaded.
    ReadResult read(Pix* page);
    ReadResult read(const GrayImage& page);

private:
    std::optional<ReadFailure> load();
    ReadResult lines(int width, int height);

    std::unique_ptr<tesseract::TessBaseAPI> api_;
    bool loaded_ = false;
};

// Whether the models load here.
std::optional<ReadFailure> tesseract_missing();

} // namespace recognition

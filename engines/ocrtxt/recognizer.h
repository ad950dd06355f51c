#pragma once
// Text recognition of one image at a time with Tesseract, Simplified Chinese and English models.
// One recognizer per thread; a recognizer is not shared between threads.

#include <memory>
#include <optional>
#include <string>

struct Pix;
namespace tesseract {
class TessBaseAPI;
}

namespace ocrtxt {

// An 8-bit grey image in rows of `stride` bytes.
struct gray_image {
    int width = 0;
    int height = 0;
    int stride = 0;
    int dpi = 300;
    std::unique_ptr<unsigned char[]> pixels;
};

class recognizer {
public:
    recognizer();
    ~recognizer();
    recognizer(const recognizer&) = delete;
    recognizer& operator=(const recognizer&) = delete;

    // Loads the models ("chi_sim+eng", or "eng" alone when the Chinese model is missing). False
    // when no model can be loaded.
    bool init();

    // The recognised text in UTF-8; empty optional when recognition failed.
    std::optional<std::string> read(const gray_image& image);
    std::optional<std::string> read(Pix* image);

private:
    std::optional<std::string> recognise();

    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

} // namespace ocrtxt

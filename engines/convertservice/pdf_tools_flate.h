#pragma once
// Lossless encoding of image samples for compression: Flate, with the PNG predictor of each row
// chosen as PNG encoders choose it (the filter whose bytes sum smallest as signed values), which
// shrinks screenshots and drawings far more than Flate alone. Thread-safe (no shared state).

#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace convertservice {

// Flate's level (0-9) for everything qpdf deflates in the process while this lives: qpdf keeps
// one level for the process. Levels set this way nest (the one before comes back); jobs on other
// threads meanwhile deflate at this level too, which changes sizes and times, not contents.
class flate_level {
public:
    explicit flate_level(int level);
    ~flate_level();
    flate_level(const flate_level&) = delete;
    flate_level& operator=(const flate_level&) = delete;

private:
    int previous_;
};

struct flate_samples {
    std::shared_ptr<Buffer> data;
    QPDFObjectHandle decode_parms; // null without a predictor
};

// Flate of `size` bytes of samples: `height` rows of `columns` samples of `colors` components of
// `bits` bits each, rows padded to whole bytes. With `predict`, rows carry PNG predictors
// (/Predictor 15); `size` must then be the rows' exact size.
flate_samples flate_image_samples(const unsigned char* samples, std::size_t size, int columns,
                                  int colors, int bits, bool predict);

} // namespace convertservice

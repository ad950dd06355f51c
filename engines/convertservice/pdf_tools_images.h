#pragma once
// Smaller images for compression: images drawn at more than `max_dpi` are resampled (area average)
// down to it, and 8-bit grey and RGB images are re-encoded as JPEG. Each image keeps whichever of
// its original stream and the new ones is smallest. Not thread-safe: one document per call.

#include <qpdf/QPDF.hh>

namespace convertservice {

struct image_shrink_settings {
    double max_dpi = 150;
    // Chosen per image: the lowest quality whose decoded JPEG is at least `min_psnr` dB from the
    // (resampled) original. Otherwise `quality` (1-100) is used as it is.
    bool automatic_quality = true;
    int quality = 75;
    double min_psnr = 30;
};

// Soft masks are resampled but stay lossless. Images qpdf cannot decode, images past the pixel cap
// and images whose colours a lossy re-encoding would change in meaning (palettes, colour-key
// masks, decode arrays, CMYK) keep their data.
void shrink_images(QPDF& pdf, const image_shrink_settings& settings);

} // namespace convertservice

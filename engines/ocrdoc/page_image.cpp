#include "ocrdoc/page_image.h"

#include <algorithm>
#include <cmath>

namespace ocrdoc {
namespace {

constexpr int kLeastDpi = 72, kMostDpi = 1200;
constexpr double kA4WidthInches = 8.27;
constexpr float kLeastSkew = 0.1f;        // degrees: less is not worth resampling the page
constexpr float kLeastSkewConfidence = 3; // Leptonica's own bar for trusting its measure
constexpr int kInkThreshold = 160;        // grey values below are ink

// Cameras write 72 dpi into photographs of any size; a page wider than this at its stated
// resolution is taken for such a picture of a page.
constexpr double kWidestPageInches = 17;

double resolution_of(Pix* pix) {
    const int dpi = pixGetXRes(pix);
    const double width = pixGetWidth(pix);
    if (dpi >= kLeastDpi && dpi <= kMostDpi && width / dpi <= kWidestPageInches)
        return dpi;
    return std::clamp<double>(width / kA4WidthInches, kLeastDpi, kMostDpi);
}

} // namespace

PixPtr binary_of(Pix* gray) {
    return PixPtr(pixConvertTo1(gray, kInkThreshold));
}

std::optional<PageImage> read_page_image(const std::filesystem::path& file, std::string& error) {
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, colormap = 0;
    if (pixReadHeader(file.c_str(), &format, &w, &h, &bps, &spp, &colormap) != 0 || w <= 0 ||
        h <= 0) {
        error = "the image cannot be read: " + file.string();
        return std::nullopt;
    }
    if (static_cast<long long>(w) * h > kMostPixels) {
        error = "the image is too large: " + file.string();
        return std::nullopt;
    }
    PixPtr read(pixRead(file.c_str()));
    if (!read) {
        error = "the image cannot be read: " + file.string();
        return std::nullopt;
    }
    if (pixGetSpp(read.get()) == 4) // transparency shows as white paper
        read.reset(pixAlphaBlendUniform(read.get(), 0xffffff00));
    PageImage page;
    page.dpi = read ? resolution_of(read.get()) : 0;
    page.gray.reset(read ? pixConvertTo8(read.get(), 0) : nullptr);
    if (!page.gray) {
        error = "the image cannot be converted to grey: " + file.string();
        return std::nullopt;
    }
    return page;
}

PreparedPage prepare_page(PageImage page) {
    PreparedPage out;
    out.dpi = page.dpi;
    out.gray = std::move(page.gray);
    if (auto binary = binary_of(out.gray.get())) {
        l_float32 angle = 0, confidence = 0;
        if (pixFindSkew(binary.get(), &angle, &confidence) == 0 && std::fabs(angle) >= kLeastSkew &&
            confidence >= kLeastSkewConfidence) {
            PixPtr level(pixRotate(out.gray.get(), static_cast<l_float32>(angle * M_PI / 180),
                                   L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
            if (level) {
                out.gray = std::move(level);
                out.skew = angle;
            }
        }
    }
    // A 3 x 3 median takes out the specks and grain of a scan and keeps strokes and points.
    if (PixPtr smooth{pixMedianFilter(out.gray.get(), 3, 3)})
        out.gray = std::move(smooth);
    if (auto binary = binary_of(out.gray.get())) {
        out.rules = find_ruling_lines(binary.get(), out.dpi);
        erase_ruling_lines(out.gray.get(), out.rules);
    }
    return out;
}

} // namespace ocrdoc

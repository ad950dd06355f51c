#include "recognition/page_image.h"

#include <cstdio>
#include <cstring>
#include <leptonica/allheaders.h>
#include <memory>
#include <string>

namespace recognition {
namespace {

constexpr int kUsualScanDpi = 300;

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

} // namespace

std::optional<GrayImage> load_gray(const std::filesystem::path& image) {
    const PixPtr source(pixRead(image.c_str()));
    if (!source)
        return std::nullopt;
    // Colour maps, colour and alpha go; what is left is the picture as grey.
    const PixPtr plain(pixRemoveColormap(source.get(), REMOVE_CMAP_BASED_ON_SRC));
    if (!plain)
        return std::nullopt;
    const PixPtr gray(pixGetDepth(plain.get()) == 32 ? pixConvertRGBToLuminance(plain.get())
                                                     : pixConvertTo8(plain.get(), 0));
    if (!gray || pixGetDepth(gray.get()) != 8)
        return std::nullopt;
    GrayImage out;
    out.width = pixGetWidth(gray.get());
    out.height = pixGetHeight(gray.get());
    out.stride = out.width;
    out.dpi = pixGetXRes(source.get()) > 0 ? pixGetXRes(source.get()) : kUsualScanDpi;
    out.pixels = std::make_unique<unsigned char[]>(static_cast<size_t>(out.width) *
                                                   static_cast<size_t>(out.height));
    const l_uint32* data = pixGetData(gray.get());
    const int words = pixGetWpl(gray.get());
    for (int y = 0; y < out.height; ++y) {
        const l_uint32* row = data + static_cast<size_t>(y) * static_cast<size_t>(words);
        unsigned char* target = out.pixels.get() + static_cast<size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x)
            target[x] = static_cast<unsigned char>(GET_DATA_BYTE(row, x));
    }
    return out;
}

Pix* to_pix(const GrayImage& image) {
    Pix* pix = pixCreate(image.width, image.height, 8);
    if (pix == nullptr)
        return nullptr;
    pixSetResolution(pix, image.dpi, image.dpi);
    l_uint32* data = pixGetData(pix);
    const int words = pixGetWpl(pix);
    for (int y = 0; y < image.height; ++y) {
        l_uint32* row = data + static_cast<size_t>(y) * static_cast<size_t>(words);
        const unsigned char* source = image.pixels.get() + static_cast<size_t>(y) * image.stride;
        for (int x = 0; x < image.width; ++x)
            SET_DATA_BYTE(row, x, source[x]);
    }
    return pix;
}

bool write_pgm(const GrayImage& image, const std::filesystem::path& file) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return false;
    const std::string header =
        "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    for (int y = 0; ok && y < image.height; ++y) {
        const unsigned char* row = image.pixels.get() + static_cast<size_t>(y) * image.stride;
        ok = std::fwrite(row, 1, static_cast<size_t>(image.width), out) ==
             static_cast<size_t>(image.width);
    }
    return std::fclose(out) == 0 && ok;
}

} // namespace recognition

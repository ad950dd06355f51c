#include "convertservice/pdf_tools_images.h"

#include <algorithm>
#include <cmath>
#include <jpeglib.h>
#include <map>
#include <optional>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_DCT.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <set>
#include <vector>
#include <zlib.h>

#include "convertservice/error_codes.h"
#include "convertservice/pdf_tools_flate.h"
#include "convertservice/pdf_tools_jpeg.h"
#include "convertservice/pdf_tools_placement.h"

namespace convertservice {
namespace {

struct raster {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<unsigned char> pixels;
};

// Output pixel `i` of a resampling from `from` to `to` pixels covers source pixels [first, ...)
// with these weights (their sum is 1).
struct coverage {
    int first = 0;
    std::vector<float> weights;
};

std::vector<coverage> coverages(int from, int to) {
    std::vector<coverage> out(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * step;
        const double end = std::min<double>(from, (i + 1) * step);
        auto& c = out[static_cast<std::size_t>(i)];
        c.first = static_cast<int>(begin);
        for (int s = c.first; s < end; ++s) {
            const double covered = std::min<double>(s + 1, end) - std::max<double>(s, begin);
            c.weights.push_back(static_cast<float>(covered / step));
        }
    }
    return out;
}

// Area-average resampling to `width` x `height` (both no larger than the source's). Row by row:
// beside the source and the result it holds two rows, whatever the image's size.
raster resample(const raster& in, int width, int height) {
    const auto across = coverages(in.width, width);
    const auto down = coverages(in.height, height);
    const auto n = static_cast<std::size_t>(in.components);
    const std::size_t stride = static_cast<std::size_t>(width) * n;
    std::vector<float> row(stride);
    std::vector<float> sum(stride);
    raster out{width, height, in.components,
               std::vector<unsigned char>(static_cast<std::size_t>(height) * stride)};
    for (int y = 0; y < height; ++y) {
        const auto& rows = down[static_cast<std::size_t>(y)];
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::size_t r = 0; r < rows.weights.size(); ++r) {
            const auto source = static_cast<std::size_t>(rows.first) + r;
            const unsigned char* src = &in.pixels[source * static_cast<std::size_t>(in.width) * n];
            for (int x = 0; x < width; ++x) {
                const auto& c = across[static_cast<std::size_t>(x)];
                for (std::size_t k = 0; k < n; ++k) {
                    float value = 0;
                    for (std::size_t w = 0; w < c.weights.size(); ++w)
                        value +=
                            c.weights[w] * src[(static_cast<std::size_t>(c.first) + w) * n + k];
                    row[static_cast<std::size_t>(x) * n + k] = value;
                }
            }
            for (std::size_t i = 0; i < stride; ++i)
                sum[i] += rows.weights[r] * row[i];
        }
        for (std::size_t i = 0; i < stride; ++i)
            out.pixels[static_cast<std::size_t>(y) * stride + i] =
                static_cast<unsigned char>(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    return out;
}

double psnr(const std::vector<unsigned char>& a, const unsigned char* b, std::size_t size) {
    double squared = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        squared += d * d;
    }
    if (squared == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(size) / squared);
}

class jpeg_quality : public Pl_DCT::CompressConfig {
public:
    explicit jpeg_quality(int quality) : quality_(std::clamp(quality, 1, 100)) {}
    void apply(jpeg_compress_struct* info) override {
        jpeg_set_quality(info, quality_, TRUE);
        info->optimize_coding = TRUE; // Huffman tables made for the picture: smaller, same pixels
    }

private:
    int quality_;
};

std::shared_ptr<Buffer> jpeg_of(const raster& image, int quality) {
    Pl_Buffer buffer("jpeg");
    jpeg_quality config(quality);
    Pl_DCT dct("dct", &buffer, static_cast<JDIMENSION>(image.width),
               static_cast<JDIMENSION>(image.height), image.components,
               image.components == 3 ? JCS_RGB : JCS_GRAYSCALE, &config);
    dct.write(image.pixels.data(), image.pixels.size());
    dct.finish();
    return buffer.getBufferSharedPointer();
}

double jpeg_psnr(const raster& image, const std::shared_ptr<Buffer>& jpeg) {
    Pl_Buffer buffer("pixels");
    Pl_DCT dct("undct", &buffer);
    dct.write(jpeg->getBuffer(), jpeg->getSize());
    dct.finish();
    const auto decoded = buffer.getBufferSharedPointer();
    if (decoded->getSize() != image.pixels.size())
        return 0;
    return psnr(image.pixels, decoded->getBuffer(), decoded->getSize());
}

// The JPEG of `image` for the settings, or null when none reaches the PSNR asked.
std::shared_ptr<Buffer> best_jpeg(const raster& image, const image_shrink_settings& settings) {
    if (!settings.automatic_quality)
        return jpeg_of(image, settings.quality);
    // Lowest first: the first that keeps the picture close enough is the smallest. Below 40 the
    // blocks show on any picture, whatever the PSNR says.
    for (const int quality : {40, 50, 60, 70, 80, 90, 95}) {
        auto jpeg = jpeg_of(image, quality);
        // A half-dB margin: other resamplers of the original differ from ours by about that.
        if (jpeg_psnr(image, jpeg) >= settings.min_psnr + 0.5)
            return jpeg;
    }
    return nullptr;
}

// Components of an image whose samples JPEG can carry as they are (grey or RGB), or 0.
int jpeg_components(QPDFObjectHandle dict) {
    auto space = dict.getKey("/ColorSpace");
    if (space.isNameAndEquals("/DeviceRGB") || space.isNameAndEquals("/CalRGB"))
        return 3;
    if (space.isNameAndEquals("/DeviceGray") || space.isNameAndEquals("/CalGray"))
        return 1;
    if (space.isArray() && space.getArrayNItems() == 2) {
        auto family = space.getArrayItem(0);
        auto second = space.getArrayItem(1);
        if (family.isNameAndEquals("/CalRGB"))
            return 3;
        if (family.isNameAndEquals("/CalGray"))
            return 1;
        if (family.isNameAndEquals("/ICCBased") && second.isStream()) {
            auto count = second.getDict().getKey("/N");
            if (count.isInteger() && (count.getIntValue() == 1 || count.getIntValue() == 3))
                return static_cast<int>(count.getIntValue());
        }
    }
    return 0;
}

// The size an image placed at `placement` gets at `max_dpi`: never larger than it is.
int target_pixels(int pixels, double points, double max_dpi) {
    if (points <= 0)
        return pixels;
    const double dpi = pixels * 72.0 / points;
    if (dpi <= max_dpi)
        return pixels;
    return std::clamp(static_cast<int>(std::ceil(pixels * max_dpi / dpi)), 1, pixels);
}

// An encoding of an image's samples: its stream data, filter and decode parameters.
struct encoding {
    std::shared_ptr<Buffer> data;
    std::string filter;
    QPDFObjectHandle decode_parms = QPDFObjectHandle::newNull();
    int width = 0;
    int height = 0;

    std::size_t size() const { return data ? data->getSize() : 0; }
};

encoding flate_encoding(const raster& image, bool predict) {
    auto flate = flate_image_samples(image.pixels.data(), image.pixels.size(), image.width,
                                     image.components, 8, predict);
    return encoding{flate.data, "/FlateDecode",
                    predict ? flate.decode_parms : QPDFObjectHandle::newNull(), image.width,
                    image.height};
}

// Flate, with PNG predictors or without, whichever is smaller (predictors chosen row by row suit
// photographs and gradients, but lose to plain Flate on many drawings and screenshots), or
// nothing when it cannot come near `rival`'s size. Flate's best level is slow on large images:
// the choice is made at the default level, and only a candidate within 10% of the rival is
// written again at the level in force.
std::optional<encoding> lossless(const raster& image, const std::optional<encoding>& rival) {
    std::optional<encoding> best;
    bool predicted = false;
    {
        const flate_level quick(Z_DEFAULT_COMPRESSION);
        best = flate_encoding(image, false);
        if (rival && best->size() >= rival->size() * 13 / 10)
            return std::nullopt;
        if (auto with_predictors = flate_encoding(image, true);
            with_predictors.size() < best->size()) {
            best = with_predictors;
            predicted = true;
        }
    }
    if (!rival || best->size() < rival->size() * 11 / 10)
        if (auto tighter = flate_encoding(image, predicted); tighter.size() < best->size())
            best = tighter;
    return best;
}

// The resampled and re-encoded versions of an 8-bit grey or RGB image (or soft mask): the
// smallest, or nothing when the image cannot be read that way.
std::optional<encoding> reencoded_image(QPDFObjectHandle image, const image_placement* placement,
                                        bool is_mask, const image_shrink_settings& settings) {
    auto dict = image.getDict();
    auto bits = dict.getKey("/BitsPerComponent");
    if (!bits.isInteger() || bits.getIntValue() != 8 || dict.getKey("/ImageMask").isBool() ||
        dict.hasKey("/Decode") || dict.getKey("/Mask").isArray() || dict.hasKey("/Matte"))
        return std::nullopt;
    if (auto soft = dict.getKey("/SMask"); soft.isStream() && soft.getDict().hasKey("/Matte"))
        return std::nullopt; // pre-multiplied colours must keep their mask's size
    const int components = is_mask ? 1 : jpeg_components(dict);
    if (components == 0 || (is_mask && !dict.getKey("/ColorSpace").isNull() &&
                            !dict.getKey("/ColorSpace").isNameAndEquals("/DeviceGray")))
        return std::nullopt;
    auto width = dict.getKey("/Width");
    auto height = dict.getKey("/Height");
    if (!width.isInteger() || !height.isInteger() || width.getIntValue() <= 0 ||
        height.getIntValue() <= 0 || width.getIntValue() * height.getIntValue() > kMaxImagePixels)
        return std::nullopt;
    raster original{static_cast<int>(width.getIntValue()),
                    static_cast<int>(height.getIntValue()),
                    components,
                    {}};
    const auto decoded = image.getStreamData(qpdf_dl_all);
    if (decoded->getSize() !=
        static_cast<std::size_t>(original.width) * original.height * components)
        return std::nullopt;
    original.pixels.assign(decoded->getBuffer(), decoded->getBuffer() + decoded->getSize());

    const int new_width =
        placement ? target_pixels(original.width, placement->width_points, settings.max_dpi)
                  : original.width;
    const int new_height =
        placement ? target_pixels(original.height, placement->height_points, settings.max_dpi)
                  : original.height;
    const bool resized = new_width != original.width || new_height != original.height;
    const raster scaled = resized ? resample(original, new_width, new_height) : original;

    std::optional<encoding> best;
    // Tiny images and masks gain nothing from JPEG's blocks.
    if (!is_mask && scaled.width >= 16 && scaled.height >= 16) {
        if (auto jpeg = best_jpeg(scaled, settings))
            best = encoding{jpeg, "/DCTDecode", QPDFObjectHandle::newNull(), scaled.width,
                            scaled.height};
    }
    // Lossless at the new size (at the old size the original is the lossless version).
    if (resized) {
        if (auto flate = lossless(scaled, best); flate && (!best || flate->size() < best->size()))
            best = flate;
    }
    return best;
}

// A JPEG kept as it is still gets Huffman tables made for it.
void optimize_jpeg(QPDFObjectHandle image) {
    auto dict = image.getDict();
    auto filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    if (!filter.isNameAndEquals("/DCTDecode"))
        return;
    const auto raw = image.getRawStreamData();
    if (auto smaller = optimized_jpeg(raw->getBuffer(), raw->getSize()))
        image.replaceStreamData(smaller, dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
}

void shrink_image(QPDFObjectHandle image, const image_placement* placement, bool is_mask,
                  const image_shrink_settings& settings) {
    const auto best = reencoded_image(image, placement, is_mask, settings);
    if (!best || best->size() >= image.getRawStreamData()->getSize()) {
        optimize_jpeg(image);
        return;
    }
    auto dict = image.getDict();
    image.replaceStreamData(best->data, QPDFObjectHandle::newName(best->filter),
                            best->decode_parms);
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(best->width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(best->height));
}

} // namespace

void shrink_images(QPDF& pdf, const image_shrink_settings& settings) {
    const auto placements = image_placements(pdf);
    // The images of the pages' resources and those drawn (forms' included), each once.
    std::map<QPDFObjGen, QPDFObjectHandle> images;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
        for (auto& [name, image] : page.getImages())
            images.emplace(image.getObjGen(), image);
    for (const auto& [og, placement] : placements)
        images.emplace(og, pdf.getObject(og));
    std::set<QPDFObjGen> masks;
    for (auto& [og, image] : images)
        if (auto mask = image.getDict().getKey("/SMask"); mask.isStream())
            masks.insert(mask.getObjGen());
    for (auto& [og, image] : images) {
        if (!image.isStream() || !image.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            continue;
        const auto placed = placements.find(og);
        try {
            shrink_image(image, placed == placements.end() ? nullptr : &placed->second,
                         masks.count(og) > 0, settings);
        } catch (const std::exception&) {
            // an image qpdf cannot decode stays as it is
        }
    }
}

} // namespace convertservice

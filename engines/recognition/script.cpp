#include "recognition/script.h"

#include <algorithm>

namespace recognition {
namespace {

bool is_han(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

} // namespace

bool has_chinese(std::string_view utf8) {
    int han = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > utf8.size())
            break;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (is_han(c) && ++han >= 2)
            return true;
        i += length;
    }
    return false;
}

} // namespace recognition

namespace recognition {
namespace {

constexpr int kDark = 128;

struct Strip {
    const GrayImage& page;
    int left;
    int width;

    bool dark(int x, int y) const {
        return page.pixels[static_cast<size_t>(y) * page.stride + static_cast<size_t>(left + x)] <
               kDark;
    }
};

// Whether the band [top, bottom) of a strip reads as a line of Han characters.
bool han_band(const Strip& strip, int top, int bottom) {
    const int height = bottom - top;
    int clusters = 0;
    int square = 0;
    for (int x = 0; x < strip.width;) {
        int ink_top = bottom;
        int ink_bottom = top;
        int end = x;
        for (; end < strip.width; ++end) { // a run of columns with ink
            bool inked = false;
            for (int y = top; y < bottom; ++y) {
                if (strip.dark(end, y)) {
                    inked = true;
                    ink_top = std::min(ink_top, y);
                    ink_bottom = std::max(ink_bottom, y + 1);
                }
            }
            if (!inked)
                break;
        }
        if (end > x && x > 0 &&
            end < strip.width) { // clusters cut by the strip's edges tell nothing
            ++clusters;
            const double ratio = static_cast<double>(end - x) / height;
            if (ratio >= 0.7 && ratio <= 1.25 && (ink_bottom - ink_top) * 4 >= height * 3)
                ++square;
        }
        x = end + 1;
    }
    return clusters >= 3 && square * 5 >= clusters * 2;
}

} // namespace

InkSample sample_ink(const GrayImage& page) {
    InkSample sample;
    const int dpi = page.dpi > 0 ? page.dpi : 300;
    const int width = std::min(page.width, dpi * 4 / 3);
    const int shortest = std::max(4, dpi / 15); // text lines of about 5 to 36 points
    const int tallest = dpi / 2;
    const int specks = std::max(1, dpi / 150); // dark pixels in a row that are still paper
    for (const double at : {0.12, 0.32, 0.52, 0.72}) {
        const Strip strip{page, std::min(page.width - width, static_cast<int>(page.width * at)),
                          width};
        int top = -1;
        for (int y = 0; y <= page.height; ++y) {
            int ink = 0;
            for (int x = 0; y < page.height && x < width && ink <= specks; ++x)
                ink += strip.dark(x, y);
            if (ink > specks) {
                if (top < 0)
                    top = y;
                continue;
            }
            if (top >= 0 && y - top >= shortest && y - top <= tallest) {
                ++sample.lines;
                sample.han_lines += han_band(strip, top, y);
            }
            top = -1;
        }
    }
    return sample;
}

} // namespace recognition

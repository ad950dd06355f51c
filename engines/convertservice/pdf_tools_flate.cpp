/*
 * Deflates image samples, optionally with a PNG predictor chosen for each row, and controls the
 * one compression level qpdf uses for the whole process. With prediction on, each row is filtered
 * five ways, the result with the smallest sum of byte magnitudes (bytes read as signed) is kept,
 * and its filter number is written before it, which is the row layout that /Predictor 15 decoders
 * read. flate_level swaps an atomic copy of the level when it is created and puts it back when
 * destroyed.
 */
#include "convertservice/pdf_tools_flate.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <vector>
#include <zlib.h>

namespace convertservice {
namespace {

// PNG's Paeth choice among left, up and upper-left; ties favour left, then up. For example, left
// 10, up 20 and upper-left 15 give an estimate of 15 and distances 5, 5 and 0, so upper-left is
// chosen.
int paeth(int left, int up, int up_left) {
    const int estimate = left + up - up_left;
    const int to_left = std::abs(estimate - left);
    const int to_up = std::abs(estimate - up);
    const int to_up_left = std::abs(estimate - up_left);
    if (to_left <= to_up && to_left <= to_up_left)
        return left;
    return to_up <= to_up_left ? up : up_left;
}

// Row `row` filtered with PNG filter `type` (0 none, 1 sub, 2 up, 3 average, 4 Paeth) into `out`.
void filter_row(int type, const unsigned char* row, const unsigned char* above, std::size_t length,
                std::size_t step, unsigned char* out) {
    for (std::size_t i = 0; i < length; ++i) {
        // A byte in the row's first pixel has no left or upper-left neighbour; both count as 0, as
        // in PNG.
        const int left = i >= step ? row[i - step] : 0;
        const int up = above[i];
        const int up_left = i >= step ? above[i - step] : 0;
        int predicted = 0;
        switch (type) {
        case 1:
            predicted = left;
            break;
        case 2:
            predicted = up;
            break;
        case 3:
            // Values are non-negative, so the division rounds down, as PNG's average filter does.
            predicted = (left + up) / 2;
            break;
        case 4:
            predicted = paeth(left, up, up_left);
            break;
        default:
            break;
        }
        // The cast wraps the difference modulo 256, which is how PNG decoders undo it.
        out[i] = static_cast<unsigned char>(row[i] - predicted);
    }
}

// Reading each byte as signed makes small negative residuals count as small: 0xFF adds 1, not 255.
long signed_sum(const std::vector<unsigned char>& bytes) {
    long sum = 0;
    for (const unsigned char b : bytes)
        sum += std::abs(static_cast<int>(static_cast<signed char>(b)));
    return sum;
}

// Starts at zlib's default and follows each flate_level that is created or destroyed.
std::atomic<int> current_level{Z_DEFAULT_COMPRESSION};

} // namespace

// exchange saves the old level and sets the new one in a single atomic step.
flate_level::flate_level(int level) : previous_(current_level.exchange(level)) {
    Pl_Flate::setCompressionLevel(level);
}

flate_level::~flate_level() {
    current_level = previous_;
    Pl_Flate::setCompressionLevel(previous_);
}

flate_samples flate_image_samples(const unsigned char* samples, std::size_t size, int columns,
                                  int colors, int bits, bool predict) {
    Pl_Buffer buffer("flate");
    Pl_Flate flate("flate", &buffer, Pl_Flate::a_deflate);
    flate_samples out;
    // Bytes per row, rounded up to whole bytes: 100 columns of 3 colours at 8 bits give 300 bytes,
    // and 10 columns of 1 colour at 1 bit give (10 + 7) / 8 = 2.
    const std::size_t length = (static_cast<std::size_t>(columns) * colors * bits + 7) / 8;
    // With prediction off, empty rows, or a size that is not a whole number of rows, the samples
    // are deflated as they are and decode_parms stays null.
    if (!predict || length == 0 || size % length != 0) {
        flate.write(samples, size);
        flate.finish();
        out.data = buffer.getBufferSharedPointer();
        return out;
    }
    // Bytes per pixel, at least 1 for samples under a byte: 1 colour at 1 bit gives 1, and 3
    // colours at 16 bits give 6.
    const std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(colors * bits) / 8);
    const std::vector<unsigned char> zero_row(length, 0);
    std::vector<unsigned char> trial(length);
    std::vector<unsigned char> best(length);
    for (std::size_t offset = 0; offset < size; offset += length) {
        const unsigned char* row = samples + offset;
        const unsigned char* above = offset == 0 ? zero_row.data() : row - length;
        unsigned char chosen = 0;
        long smallest = -1;
        for (int type = 0; type <= 4; ++type) {
            filter_row(type, row, above, length, step, trial.data());
            const long sum = signed_sum(trial);
            // The strict < keeps the lower filter number on a tie; the swap moves the trial into
            // `best`, and the old buffer is overwritten by the next trial.
            if (smallest < 0 || sum < smallest) {
                smallest = sum;
                chosen = static_cast<unsigned char>(type);
                best.swap(trial);
            }
        }
        flate.write(&chosen, 1);
        flate.write(best.data(), length);
    }
    flate.finish();
    out.data = buffer.getBufferSharedPointer();
    out.decode_parms = QPDFObjectHandle::newDictionary();
    // 15 tells decoders that each row begins with its own PNG filter byte.
    out.decode_parms.replaceKey("/Predictor", QPDFObjectHandle::newInteger(15));
    out.decode_parms.replaceKey("/Colors", QPDFObjectHandle::newInteger(colors));
    out.decode_parms.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(bits));
    out.decode_parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(columns));
    return out;
}

} // namespace convertservice

#include "pdf2cad/colour_layers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace pdf2cad {
namespace {

struct rgb_double {
    double red, green, blue;
};

rgb_double from_hsv(double hue, double saturation, double value) {
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double c = value * saturation;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    const double m = value - c;
    rgb_double out{};
    switch (static_cast<int>(h)) {
    case 0:
        out = {c, x, 0};
        break;
    case 1:
        out = {x, c, 0};
        break;
    case 2:
        out = {0, c, x};
        break;
    case 3:
        out = {0, x, c};
        break;
    case 4:
        out = {x, 0, c};
        break;
    default:
        out = {c, 0, x};
        break;
    }
    return {(out.red + m) * 255, (out.green + m) * 255, (out.blue + m) * 255};
}

// The AutoCAD colour index palette: nine named colours, 24 hues in steps of 15 degrees with
// five shades each in a full and a pale version, then six greys. Index 0 is unused.
std::array<rgb_double, 256> make_palette() {
    std::array<rgb_double, 256> palette{};
    const rgb_double named[] = {{255, 0, 0},   {255, 255, 0},   {0, 255, 0},
                                {0, 255, 255}, {0, 0, 255},     {255, 0, 255},
                                {0, 0, 0},     {128, 128, 128}, {192, 192, 192}};
    for (int i = 0; i < 9; ++i)
        palette[static_cast<size_t>(i + 1)] = named[i];
    const double shades[] = {255, 204, 153, 127, 76};
    for (int index = 10; index < 250; ++index) {
        const int step = index - 10;
        const double hue = (step / 10) * 15.0;
        const double value = shades[(step % 10) / 2] / 255.0;
        const double saturation = step % 2 == 0 ? 1.0 : 0.5;
        palette[static_cast<size_t>(index)] = from_hsv(hue, saturation, value);
    }
    const double greys[] = {51, 80, 105, 130, 190, 255};
    for (int i = 0; i < 6; ++i)
        palette[static_cast<size_t>(250 + i)] = {greys[i], greys[i], greys[i]};
    return palette;
}

double distance(const rgb_double& a, rgb colour) {
    const double dr = a.red - colour.red, dg = a.green - colour.green, db = a.blue - colour.blue;
    return dr * dr + dg * dg + db * db;
}

} // namespace

std::string colour_layer_name(rgb colour) {
    char name[16];
    std::snprintf(name, sizeof name, "COLOR_%02X%02X%02X", colour.red, colour.green, colour.blue);
    return name;
}

int nearest_colour_index(rgb colour) {
    if ((colour.red == 255 && colour.green == 255 && colour.blue == 255))
        return 7;
    static const auto palette = make_palette();
    int best = 7;
    double best_distance = std::numeric_limits<double>::max();
    for (int index = 1; index < 256; ++index) {
        const double d = distance(palette[static_cast<size_t>(index)], colour);
        if (d < best_distance) {
            best_distance = d;
            best = index;
        }
    }
    return best;
}

int colour_layer(drawing& content, rgb colour) {
    const auto name = colour_layer_name(colour);
    for (size_t i = 0; i < content.layers.size(); ++i)
        if (content.layers[i].name == name)
            return static_cast<int>(i);
    content.layers.push_back({name, nearest_colour_index(colour)});
    return static_cast<int>(content.layers.size()) - 1;
}

bool is_mask_fill(rgb colour, bool filled) {
    return filled && colour.red == 255 && colour.green == 255 && colour.blue == 255;
}

namespace {

int named_layer(drawing& content, const std::string& name, int colour) {
    for (size_t i = 0; i < content.layers.size(); ++i)
        if (content.layers[i].name == name)
            return static_cast<int>(i);
    content.layers.push_back({name, colour});
    return static_cast<int>(content.layers.size()) - 1;
}

} // namespace

int mask_layer(drawing& content) {
    return named_layer(content, "MASKS", -7);
}

int page_frame_layer(drawing& content) {
    return named_layer(content, "PAGE_FRAME", 8); // dark grey
}

int dash_line_type(drawing& content, const std::vector<double>& dashes, double phase) {
    std::vector<double> lengths;
    for (const double d : dashes)
        lengths.push_back(std::max(0.0, d));
    if (lengths.size() % 2 == 1) // an odd array repeats to give dashes and gaps their turns
        lengths.insert(lengths.end(), lengths.begin(), lengths.end());
    double total = 0;
    for (const double d : lengths)
        total += d;
    if (lengths.empty() || total <= 0)
        return -1;
    // The phase moves the pattern's start: one period from there, the element it falls in cut in
    // two (its rest first, its beginning last).
    const double start = std::fmod(std::max(0.0, phase), total);
    size_t first = 0;
    double before = 0; // length of the elements before `first`
    while (first + 1 < lengths.size() && before + lengths[first] <= start)
        before += lengths[first++];
    std::vector<double> merged;
    const auto add = [&](size_t k, double length) {
        merged.push_back(k % 2 == 0 ? length : -length);
    };
    const double rest = lengths[first] - (start - before);
    if (rest > 0 || start == before)
        add(first, rest);
    for (size_t i = 1; i < lengths.size(); ++i)
        add((first + i) % lengths.size(), lengths[(first + i) % lengths.size()]);
    if (start - before > 0)
        add(first, start - before);
    for (size_t i = 0; i < content.line_types.size(); ++i) {
        const auto& known = content.line_types[i].pattern;
        if (known.size() == merged.size() &&
            std::equal(known.begin(), known.end(), merged.begin(),
                       [](double a, double b) { return std::fabs(a - b) < 0.01; }))
            return static_cast<int>(i);
    }
    content.line_types.push_back(
        {"DASHED_" + std::to_string(content.line_types.size() + 1), merged});
    return static_cast<int>(content.line_types.size()) - 1;
}

} // namespace pdf2cad

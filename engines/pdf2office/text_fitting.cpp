#include "pdf2office/text_fitting.h"

#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <map>
#include <tuple>

#include "common/mupdf_context.h"
#include "pdf2office/text_rules.h"

namespace pdf2office {

namespace {

constexpr double kMaxCondense = 0.05; // ems of spacing taken from each character at most
constexpr int kMinScale = 50;         // percent of the glyphs' own width
// Lines this little over are left alone: the frames have room for them, and the same font measured
// twice differs by rounding.
constexpr double kTolerance = 1.01;

struct font_file {
    std::string path;
    int index = 0;
};

// The file fontconfig draws the family with at that weight and slant: the installed family when
// there is one, its configured substitute otherwise.
std::optional<font_file> match_font(const std::string& family, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_NORMAL);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;
    std::optional<font_file> found;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = font_file{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
    return found;
}

double missing_width(int c) {
    return is_cjk(c) ? 1.0 : 0.5;
}

} // namespace

struct text_measure::fonts {
    engine::mupdf_context context{engine::mupdf_messages::quiet};
    // By file and face index (many families fall back to one file), owned; null where the font
    // could not be read.
    std::map<std::pair<std::string, int>, fz_font*> files;
    // By family, bold and italic: one of files' fonts, or null where none matched.
    std::map<std::tuple<std::string, bool, bool>, fz_font*> families;

    ~fonts() {
        for (auto& entry : files)
            if (entry.second)
                fz_drop_font(context.get(), entry.second);
    }

    fz_font* font(const run& r) {
        const auto key = std::make_tuple(r.font, r.bold, r.italic);
        if (auto it = families.find(key); it != families.end())
            return it->second;
        fz_font* font = nullptr;
        if (const auto file = match_font(r.font, r.bold, r.italic); file && context.get())
            font = read(*file);
        families.emplace(key, font);
        return font;
    }

    fz_font* read(const font_file& file) {
        const auto key = std::make_pair(file.path, file.index);
        if (auto it = files.find(key); it != files.end())
            return it->second;
        fz_context* ctx = context.get();
        fz_font* font = nullptr;
        const char* path = file.path.c_str();
        const int index = file.index;
        if (!engine::mupdf_attempt(ctx, [&]() noexcept {
                font = fz_new_font_from_file(ctx, nullptr, path, index, 0);
            }))
            font = nullptr;
        files.emplace(key, font);
        return font;
    }
};

text_measure::text_measure() : fonts_(std::make_unique<fonts>()) {}

text_measure::~text_measure() = default;

std::optional<double> text_measure::width(const run& r) {
    fz_font* font = fonts_->font(r);
    if (!font)
        return std::nullopt;
    fz_context* ctx = fonts_->context.get();
    double ems = 0;
    const char* at = r.text.c_str();
    const char* end = at + r.text.size();
    while (at < end) {
        int c = 0;
        at += fz_chartorune(&c, at);
        int glyph = 0;
        float advance = 0;
        const bool read = engine::mupdf_attempt(ctx, [&]() noexcept {
            glyph = fz_encode_character(ctx, font, c);
            if (glyph > 0)
                advance = fz_advance_glyph(ctx, font, glyph, 0);
        });
        ems += read && glyph > 0 ? advance : missing_width(c);
    }
    return ems * r.size;
}

line_fit fit_line(const std::vector<run>& runs, double room, text_measure& measure) {
    double width = 0, smallest = 0;
    size_t chars = 0;
    for (const auto& r : runs) {
        if (r.text.empty())
            continue;
        const auto w = measure.width(r);
        if (!w)
            return {};
        width += *w;
        chars += char_count(r.text);
        smallest = smallest > 0 ? std::min(smallest, r.size) : r.size;
    }
    line_fit fit;
    if (width <= room * kTolerance || room <= 0 || chars == 0 || smallest <= 0)
        return fit;
    const double n = static_cast<double>(chars);
    // Spacing in whole twentieths of a point, as Word stores it, rounded towards tighter.
    const double spacing = std::max(-kMaxCondense * smallest, (room - width) / n);
    fit.spacing = std::floor(spacing * 20) / 20;
    const double spaced = width + (n * fit.spacing);
    if (spaced <= room)
        return fit;
    const double scale = (room - (n * fit.spacing)) / width;
    fit.scale = std::max(kMinScale, static_cast<int>(std::floor(scale * 100)));
    const double scaled = (width * fit.scale / 100) + (n * fit.spacing);
    if (scaled > room)
        fit.size_factor = (room - (n * fit.spacing)) / (width * fit.scale / 100);
    return fit;
}

std::vector<run> fitted_runs(const std::vector<run>& runs, const line_fit& fit) {
    auto fitted = runs;
    if (fit.size_factor != 1)
        for (auto& r : fitted)
            r.size = std::max(1.0, std::floor(r.size * fit.size_factor * 2) / 2);
    return fitted;
}

std::string fit_properties(const line_fit& fit) {
    std::string xml;
    if (fit.spacing != 0)
        xml += "<w:spacing w:val=\"" + std::to_string(std::lround(fit.spacing * 20)) + "\"/>";
    if (fit.scale != 100)
        xml += "<w:w w:val=\"" + std::to_string(fit.scale) + "\"/>";
    return xml;
}

} // namespace pdf2office

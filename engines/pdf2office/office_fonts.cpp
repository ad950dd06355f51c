#include "pdf2office/office_fonts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace pdf2office {
namespace {

// Families installed with the common office suites, or metric twins of them.
constexpr std::array<std::string_view, 36> kKnown = {"Arial",
                                                     "Arial Narrow",
                                                     "Book Antiqua",
                                                     "Bookman Old Style",
                                                     "Calibri",
                                                     "Cambria",
                                                     "Candara",
                                                     "Century Gothic",
                                                     "Consolas",
                                                     "Constantia",
                                                     "Corbel",
                                                     "Courier New",
                                                     "DejaVu Sans",
                                                     "DejaVu Sans Mono",
                                                     "DejaVu Serif",
                                                     "FangSong",
                                                     "Garamond",
                                                     "Georgia",
                                                     "KaiTi",
                                                     "Liberation Mono",
                                                     "Liberation Sans",
                                                     "Liberation Serif",
                                                     "Lucida Console",
                                                     "Microsoft YaHei",
                                                     "MingLiU",
                                                     "MS Gothic",
                                                     "MS Mincho",
                                                     "NSimSun",
                                                     "Palatino Linotype",
                                                     "SimHei",
                                                     "SimSun",
                                                     "Segoe UI",
                                                     "Tahoma",
                                                     "Times New Roman",
                                                     "Trebuchet MS",
                                                     "Verdana"};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool has_any(const std::string& name, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view p) { return name.find(p) != std::string::npos; });
}

// The name without spaces, lower case: "TimesNewRomanPSMT" and "Times New Roman" compare equal.
std::string squeezed(std::string_view text) {
    std::string out;
    for (char c : lower(text))
        if (c != ' ' && c != '-' && c != '_')
            out += c;
    return out;
}

} // namespace

std::string office_font(const run& r) {
    if (r.font.empty())
        return {};
    const std::string name = squeezed(r.font);
    for (auto known : kKnown) {
        const std::string k = squeezed(known);
        if (name == k || (name.starts_with(k) && has_any(name.substr(k.size()), {"ps", "mt"})))
            return std::string(known);
    }
    // TeX's European Computer Modern fonts are named by their kind in the first letters, as
    // "SF" and two letters (Type 1) or "ec" and two (bitmaps) and the design size: SFSS1095 sans,
    // SFTT1000 typewriter...
    const auto ec_kind = [&](std::initializer_list<std::string_view> kinds) {
        return std::any_of(kinds.begin(), kinds.end(), [&](std::string_view kind) {
            return name.size() > 4 && (name.starts_with("sf") || name.starts_with("ec")) &&
                   name.compare(2, 2, kind) == 0 &&
                   std::isdigit(static_cast<unsigned char>(name[4]));
        });
    };
    if (r.monospace || ec_kind({"tt", "it", "st", "vt"}) ||
        has_any(name, {"mono", "courier", "typewriter", "cmtt", "cmsltt", "cmitt", "lmtt", "code"}))
        return "Courier New";
    if (ec_kind({"ss", "sx", "si", "so"}) ||
        has_any(name, {"sans", "helvetica", "arial", "gothic", "grotesk", "cmss", "lmss",
                       "frutiger", "univers", "futura", "myriad", "verdana", "hei"}))
        return "Arial";
    return "Times New Roman";
}

} // namespace pdf2office

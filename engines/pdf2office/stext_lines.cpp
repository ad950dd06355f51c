#include "pdf2office/stext_lines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

#include "pdf2office/text_rules.h"

namespace pdf2office {
namespace {

constexpr double kColumnGap = 1.2; // em: a wider gap starts a new line (column, table cell)
constexpr double kMarkerGap = 6;   // em: widest gap between a list marker and its text
constexpr double kWordGap = 0.17;  // em above the line's letter spacing: a word space
// A line whose word spaces are narrow (TeX's tight lines) takes a gap of at least this share of
// its usual word space as a word space too, down to kNarrowestWordGap em.
constexpr double kShareOfWordSpace = 0.5;
constexpr double kNarrowestWordGap = 0.12;
constexpr double kSameSize = 0.25; // points: sizes closer than this are one size

struct glyph {
    int c = 0;
    box area;
    fz_quad quad{};
    double baseline = 0;
    double size = 0;
    fz_font* font = nullptr;
    std::uint32_t color = 0;
    bool raised = false; // a superscript: see mark_raised
};

bool contains(std::string_view name, const char* part) {
    return name.find(part) != std::string_view::npos;
}

bool is_bold(fz_context* ctx, fz_font* font) {
    const std::string_view name = fz_font_name(ctx, font);
    return fz_font_is_bold(ctx, font) || contains(name, "Bold") || contains(name, "Black") ||
           contains(name, "Heavy") || contains(name, "Semibold") || contains(name, "bold");
}

bool is_italic(fz_context* ctx, fz_font* font) {
    const std::string_view name = fz_font_name(ctx, font);
    return fz_font_is_italic(ctx, font) || contains(name, "Italic") || contains(name, "Oblique") ||
           contains(name, "italic");
}

// Fixed pitch by the font's own flag or by the names TeX and the usual systems give such fonts.
bool is_monospace(fz_context* ctx, fz_font* font) {
    const std::string_view name = fz_font_name(ctx, font);
    const auto plus = name.find('+');
    const auto base = plus == 6 ? name.substr(7) : name;
    return fz_font_is_monospaced(ctx, font) || contains(base, "Mono") ||
           contains(base, "Courier") || contains(base, "Consol") || base.rfind("CMTT", 0) == 0 ||
           base.rfind("SFTT", 0) == 0 || base.rfind("LMTypewriter", 0) == 0 ||
           base.rfind("ec-lmtt", 0) == 0 || base.rfind("rm-lmtt", 0) == 0 ||
           base.rfind("Inconsolata", 0) == 0;
}

run style_of(fz_context* ctx, const glyph& g) {
    run r;
    r.font = g.font ? font_family(fz_font_name(ctx, g.font)) : std::string();
    r.size = std::round(g.size * 2) / 2;
    r.bold = g.font && is_bold(ctx, g.font);
    r.italic = g.font && is_italic(ctx, g.font);
    r.monospace = g.font && is_monospace(ctx, g.font);
    r.color = g.color & 0xFFFFFF;
    r.superscript = g.raised;
    return r;
}

bool same_style(const run& a, const run& b) {
    return a.font == b.font && std::fabs(a.size - b.size) < kSameSize && a.bold == b.bold &&
           a.italic == b.italic && a.monospace == b.monospace && a.color == b.color &&
           a.superscript == b.superscript;
}

// Where a glyph starts and ends along a line's direction (a unit vector).
struct extent {
    double start, end;
};

extent extent_along(const glyph& g, fz_point axis) {
    extent e{HUGE_VAL, -HUGE_VAL};
    for (const fz_point p : {g.quad.ul, g.quad.ur, g.quad.ll, g.quad.lr}) {
        const double u = (p.x * axis.x) + (p.y * axis.y);
        e.start = std::min(e.start, u);
        e.end = std::max(e.end, u);
    }
    return e;
}

// The gap between two glyphs along a line's direction; level lines measure along x.
double gap_along(const glyph& a, const glyph& b, const fz_point* axis) {
    if (axis == nullptr)
        return b.area.x0 - a.area.x1;
    return extent_along(b, *axis).start - extent_along(a, *axis).end;
}

// Leader dots are set apart whatever the text's letter spacing.
bool leader_dot(int c) {
    return c == '.' || c == 0x00B7 || c == 0x2024 || c == 0x2026;
}

bool digit(int c) {
    return c >= '0' && c <= '9';
}

// Latin, Greek and Cyrillic letters and digits.
bool letter_or_digit(int c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x52F);
}

// Whether a gap between a and b may be a word space: dots of a leader stay together.
bool may_space(const glyph& a, const glyph& b) {
    return b.c != ' ' && !(leader_dot(a.c) && leader_dot(b.c));
}

// What the gaps of a line say: the usual gap between its letters (letter-spaced text has a wide
// one) and its usual word space (0 when it has too few to tell).
struct line_gaps {
    double spacing = 0;
    double word_space = 0;

    // The gap above which glyphs a and b of size em are two words. A narrow word space is taken
    // only between letters or digits; a number followed by a letter (a heading's number that
    // overfills its box in a table of contents: "11.1.34 subfigure") needs no more than it.
    double word_gap(const glyph& a, const glyph& b, double em) const {
        double gap = kWordGap * em;
        if (digit(a.c) && letter_or_digit(b.c) && !digit(b.c))
            gap = kNarrowestWordGap * em;
        else if (word_space > 0 && letter_or_digit(a.c) && letter_or_digit(b.c))
            gap = std::min(gap, std::max(kNarrowestWordGap * em, kShareOfWordSpace * word_space));
        return gap + spacing;
    }
};

double quantile(std::vector<double>& values, size_t at) {
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

// Two glyphs whose gap tells about the line's spacing: no space glyph or leader dot.
bool measured(const glyph& a, const glyph& b) {
    return b.c != ' ' && a.c != ' ' && !leader_dot(a.c) && !leader_dot(b.c);
}

line_gaps gaps_of(const std::vector<glyph>& glyphs, const fz_point* axis = nullptr) {
    line_gaps out;
    std::vector<double> gaps;
    for (size_t i = 1; i < glyphs.size(); ++i)
        if (measured(glyphs[i - 1], glyphs[i]))
            gaps.push_back(gap_along(glyphs[i - 1], glyphs[i], axis));
    if (gaps.size() >= 3) {
        // A low quantile: letter-spaced text has all its gaps wide, but tab-like gaps in a line
        // of ordinary text must not pass for its letter spacing.
        out.spacing = std::max(0.0, quantile(gaps, gaps.size() / 4));
    }
    std::vector<double> words;
    for (size_t i = 1; i < glyphs.size(); ++i) {
        const glyph& a = glyphs[i - 1];
        const glyph& b = glyphs[i];
        const double em = std::max(1.0, std::max(a.size, b.size));
        const double gap = gap_along(a, b, axis);
        // The glue that sets CJK characters apart from Latin words is narrower than a word
        // space: taken for one, it would split words at a logo's kern ("LaTeX2e").
        if (measured(a, b) && !is_cjk(a.c) && !is_cjk(b.c) && gap > (kWordGap * em) + out.spacing &&
            gap < kColumnGap * em)
            words.push_back(gap - out.spacing);
    }
    if (words.size() >= 2)
        out.word_space = quantile(words, words.size() / 2);
    return out;
}

// Glyphs at most kRaisedSize of the line's usual size whose baseline stands at least kRaise of
// that size above the line's usual baseline are superscripts (TeX raises note marks 0.4 em; the
// "A" of its LaTeX logo, 0.21 em, stays part of its word).
constexpr double kRaisedSize = 0.8;
constexpr double kApartRaise = 0.5; // of a mark's size: raised this much, it is a word apart
constexpr double kRaise = 0.25;

void mark_raised(std::vector<glyph>& glyphs) {
    std::vector<double> sizes;
    for (const auto& g : glyphs)
        if (g.c != ' ')
            sizes.push_back(g.size);
    if (sizes.size() < 2)
        return;
    const double size = quantile(sizes, sizes.size() / 2);
    std::vector<double> baselines;
    for (const auto& g : glyphs)
        if (g.c != ' ' && std::fabs(g.size - size) < 0.1 * size)
            baselines.push_back(g.baseline);
    if (baselines.empty())
        return;
    const double baseline = quantile(baselines, baselines.size() / 2);
    for (auto& g : glyphs)
        g.raised =
            g.c != ' ' && g.size <= kRaisedSize * size && baseline - g.baseline >= kRaise * size;
}

class line_builder {
public:
    line_builder(fz_context* ctx, std::vector<text_line>& out,
                 const std::vector<rule_segment>& rules)
        : ctx_(ctx), out_(out) {
        for (const auto& r : rules)
            if (!r.horizontal)
                walls_.push_back(r.area);
    }

    void add_line(const std::vector<glyph>& glyphs) {
        const line_gaps gaps = gaps_of(glyphs);
        const glyph* prev = nullptr;
        for (const auto& g : glyphs) {
            if (prev != nullptr) {
                const double gap = g.area.x0 - prev->area.x1;
                const double em = std::max(1.0, std::max(g.size, prev->size));
                if (wall_between(*prev, g)) {
                    finish();
                } else if (gap > kColumnGap * em || gap < -em) {
                    // A list marker set apart from its text by a tab stays with the text.
                    if (gap > 0 && gap < kMarkerGap * em && is_lone_marker())
                        add_space();
                    else
                        finish();
                } else if (may_space(*prev, g) && gap > gaps.word_gap(*prev, g, em))
                    add_space();
            }
            add_glyph(g);
            prev = &g;
        }
        finish();
    }

    // Text set at an angle stays one line whatever its gaps (they are measured along its
    // direction, not along x), and gets word spaces where its glyphs leave a word gap, as level
    // text does: a label turned up the margin is set without space glyphs as often as level text.
    // A baseline direction (unit vector) gives the line its angle; without one (vertical writing)
    // the gaps are measured down the page and the line keeps only its area.
    void add_turned_line(const std::vector<glyph>& glyphs, const fz_point* direction) {
        const fz_point axis = direction != nullptr ? *direction : fz_point{0, 1};
        const line_gaps gaps = gaps_of(glyphs, &axis);
        const glyph* prev = nullptr;
        for (const auto& g : glyphs) {
            if (prev != nullptr && g.c != ' ' && prev->c != ' ' &&
                !(is_cjk(g.c) && is_cjk(prev->c))) {
                const double em = std::max(1.0, std::max(g.size, prev->size));
                if (may_space(*prev, g) && gap_along(*prev, g, &axis) > gaps.word_gap(*prev, g, em))
                    add_space();
            }
            add_glyph(g);
            prev = &g;
        }
        if (count_ > 0 && direction != nullptr)
            set_direction(glyphs, *direction);
        finish();
    }

private:
    // The glyphs' corners measured along the baseline (u) and across it (v) give the level box.
    void set_direction(const std::vector<glyph>& glyphs, fz_point dir) {
        double u0 = HUGE_VAL, u1 = -HUGE_VAL, v0 = HUGE_VAL, v1 = -HUGE_VAL;
        for (const auto& g : glyphs) {
            if (g.c == ' ')
                continue;
            for (const fz_point p : {g.quad.ul, g.quad.ur, g.quad.ll, g.quad.lr}) {
                const double u = (p.x * dir.x) + (p.y * dir.y);
                const double v = (p.y * dir.x) - (p.x * dir.y);
                u0 = std::min(u0, u);
                u1 = std::max(u1, u);
                v0 = std::min(v0, v);
                v1 = std::max(v1, v);
            }
        }
        if (u1 <= u0 || v1 <= v0)
            return;
        const double u = (u0 + u1) / 2, v = (v0 + v1) / 2;
        const double cx = (u * dir.x) - (v * dir.y), cy = (u * dir.y) + (v * dir.x);
        const double half_w = (u1 - u0) / 2, half_h = (v1 - v0) / 2;
        current_.upright = {cx - half_w, cy - half_h, cx + half_w, cy + half_h};
        current_.angle = std::atan2(dir.y, dir.x) * 180 / std::numbers::pi;
    }

    bool wall_between(const glyph& a, const glyph& b) const {
        const double y = (b.area.y0 + b.area.y1) / 2;
        for (const auto& w : walls_)
            if (w.cx() >= a.area.x1 - 1 && w.cx() <= b.area.x0 + 1 && y >= w.y0 && y <= w.y1)
                return true;
        return false;
    }

    bool is_lone_marker() const {
        if (count_ == 0 || count_ > 4)
            return false;
        std::string text;
        for (const auto& r : current_.runs)
            text += r.text;
        const auto marker = match_list_marker(text);
        return marker.kind != list_marker::none && marker.length >= text.size();
    }

    void add_space() {
        if (!current_.runs.empty() && !ends_with_space())
            current_.runs.back().text += ' ';
    }

    bool ends_with_space() const {
        const auto& text = current_.runs.back().text;
        return !text.empty() && text.back() == ' ';
    }

    void add_glyph(const glyph& g) {
        if (g.c == ' ') {
            if (!current_.runs.empty())
                add_space();
            return;
        }
        // A note mark raised by half its size or more stands a word apart from the word after
        // it, as other readers of the page take it ("1 http://..."); one raised less runs into
        // it ("1By").
        if (count_ > 0 && last_raised_ && !g.raised &&
            g.baseline - last_baseline_ >= kApartRaise * last_size_)
            add_space();
        last_raised_ = g.raised;
        last_baseline_ = g.baseline;
        last_size_ = g.size;
        const run style = style_of(ctx_, g);
        if (current_.runs.empty() || !same_style(current_.runs.back(), style))
            current_.runs.push_back(style);
        append_letters(current_.runs.back().text, g.c);
        if (count_ == 0) {
            current_.area = g.area;
            current_.baseline = g.baseline;
            on_baseline_ = !g.raised;
        } else {
            current_.area.add(g.area);
            if (!on_baseline_ && !g.raised) { // a note mark before its first word
                current_.baseline = g.baseline;
                on_baseline_ = true;
            }
        }
        ++count_;
        sizes_.push_back(g.size);
    }

    void finish() {
        if (count_ > 0) {
            auto& last = current_.runs.back().text;
            while (!last.empty() && last.back() == ' ')
                last.pop_back();
            std::nth_element(sizes_.begin(), sizes_.begin() + sizes_.size() / 2, sizes_.end());
            current_.size = sizes_[sizes_.size() / 2];
            out_.push_back(std::move(current_));
        }
        current_ = {};
        sizes_.clear();
        count_ = 0;
        last_raised_ = false;
    }

    fz_context* ctx_;
    std::vector<text_line>& out_;
    text_line current_;
    std::vector<double> sizes_;
    int count_ = 0;
    bool last_raised_ = false; // the glyph added last: a superscript's, its baseline and size
    double last_baseline_ = 0, last_size_ = 0;
    bool on_baseline_ = false; // current_.baseline is a glyph's on the line, not a superscript's
    std::vector<box> walls_;   // vertical rules
};

bool lone_marker(const text_line& line) {
    const std::string text = line.text();
    const auto marker = match_list_marker(text);
    return marker.kind != list_marker::none && marker.length >= text.size();
}

// The text a marker belongs to: on its baseline, starting a little to its right.
int marker_target(const std::vector<text_line>& lines, size_t m) {
    const auto& marker = lines[m];
    const double em = std::max(1.0, marker.size);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        if (i != m && std::fabs(l.baseline - marker.baseline) < 0.35 * em &&
            l.area.x0 >= marker.area.x1 - 0.5 && l.area.x0 - marker.area.x1 < kMarkerGap * em &&
            !l.turned() && !lone_marker(l))
            return static_cast<int>(i);
    }
    return -1;
}

void attach_markers(std::vector<text_line>& lines) {
    std::vector<bool> gone(lines.size(), false);
    for (size_t m = 0; m < lines.size(); ++m) {
        if (lines[m].turned() || !lone_marker(lines[m]))
            continue;
        const int target = marker_target(lines, m);
        if (target < 0)
            continue;
        auto& line = lines[static_cast<size_t>(target)];
        auto runs = lines[m].runs;
        runs.back().text += ' ';
        runs.insert(runs.end(), line.runs.begin(), line.runs.end());
        line.runs = std::move(runs);
        line.area.add(lines[m].area);
        gone[m] = true;
    }
    std::vector<text_line> kept;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!gone[i])
            kept.push_back(std::move(lines[i]));
    lines = std::move(kept);
}

glyph glyph_of(const fz_stext_char* ch) {
    const fz_rect r = fz_rect_from_quad(ch->quad);
    glyph g;
    g.c = ch->c;
    g.area = {r.x0, r.y0, r.x1, r.y1};
    g.quad = ch->quad;
    g.baseline = ch->origin.y;
    g.size = ch->size;
    g.font = ch->font;
    g.color = static_cast<std::uint32_t>(ch->color);
    return g;
}

bool printable(int c) {
    return c >= 0x20 && c != 0x7F && c != 0xFFFD && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

} // namespace

void append_letters(std::string& out, int c) {
    // Ligature glyphs that reach us as one character still read as their letters.
    static const char* const kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    if (c >= 0xFB00 && c <= 0xFB06)
        out += kLigatures[c - 0xFB00];
    else
        append_utf8(out, c);
}

void append_utf8(std::string& out, int c) {
    const auto u = static_cast<unsigned>(c);
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string font_family(const char* pdf_name) {
    std::string name = pdf_name ? pdf_name : "";
    const auto plus = name.find('+');
    if (plus == 6)
        name.erase(0, 7);
    const auto cut = name.find_first_of("-,");
    if (cut != std::string::npos)
        name.erase(cut);
    struct known {
        const char* prefix;
        const char* family;
    };
    static const known kKnown[] = {
        {"LiberationSerif", "Liberation Serif"},
        {"LiberationSans", "Liberation Sans"},
        {"LiberationMono", "Liberation Mono"},
        {"TimesNewRoman", "Times New Roman"},
        {"Times", "Times New Roman"},
        {"Arial", "Arial"},
        {"CourierNew", "Courier New"},
        {"Courier", "Courier New"},
        {"DejaVuSansMono", "DejaVu Sans Mono"},
        {"DejaVuSans", "DejaVu Sans"},
        {"DejaVuSerif", "DejaVu Serif"},
        {"NotoSansCJK", "Noto Sans CJK SC"},
        {"NotoSerifCJK", "Noto Serif CJK SC"},
        {"Helvetica", "Liberation Sans"},
    };
    for (const auto& k : kKnown)
        if (name.rfind(k.prefix, 0) == 0)
            return k.family;
    return name;
}

std::vector<text_line> lines_of(fz_context* ctx, fz_stext_page* page,
                                const std::vector<rule_segment>& rules) {
    std::vector<text_line> lines;
    line_builder builder(ctx, lines, rules);
    std::vector<glyph> glyphs;
    for (auto* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (auto* line = block->u.t.first_line; line; line = line->next) {
            glyphs.clear();
            for (auto* ch = line->first_char; ch; ch = ch->next)
                if (printable(ch->c))
                    glyphs.push_back(glyph_of(ch));
            if (line->wmode == 0 && std::fabs(line->dir.y) < 0.1 && line->dir.x > 0) {
                mark_raised(glyphs);
                builder.add_line(glyphs);
            } else
                builder.add_turned_line(glyphs, line->wmode == 0 ? &line->dir : nullptr);
        }
    }
    attach_markers(lines);
    return lines;
}

} // namespace pdf2office

#include "pdf2cad/pdf_drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "common/mupdf_context.h"
#include "common/mupdf_handles.h"
#include "common/mupdf_open.h"
#include "pdf2cad/colour_layers.h"
#include "pdf2cad/fill_areas.h"
#include "pdf2cad/subpath_shapes.h"

namespace pdf2cad {
namespace {

constexpr double kPageGap = 20; // points between two pages laid side by side

// Where the current page goes: MuPDF's page space (y down) to drawing units (y up, shifted).
struct page_place {
    fz_rect bounds{};
    double offset = 0;
    point map(fz_point p) const {
        return {offset + (p.x - bounds.x0), static_cast<double>(bounds.y1 - p.y)};
    }
};

// State of one path walk: where the pen is, and the subpath being built in scratch storage that
// lives outside MuPDF's frames. The walk's callbacks run inside those frames, which no C++
// exception may cross: they catch their own failures and only set `failed`. MuPDF may also unwind
// over a walk, so it holds nothing with a destructor.
struct path_walk {
    drawing* out = nullptr;
    const page_place* place = nullptr;
    std::vector<segment>* segments = nullptr;
    std::vector<fill_outline>* fills = nullptr; // the filled path's subpaths so far
    fz_matrix ctm{};
    int layer = 0;
    int line_type = -1;
    bool filled = false;
    double tolerance = 0; // of the flattened arcs of a fill
    point start{};
    point pen{};
    bool failed = false;

    point map(float x, float y) const { return place->map(fz_transform_point_xy(x, y, ctm)); }
    void add(const segment& s) noexcept {
        try {
            segments->push_back(s);
        } catch (...) {
            failed = true;
        }
    }
    void flush(bool closed) noexcept {
        try {
            const auto polylines = out->polylines.size();
            const auto circles = out->circles.size();
            const auto arcs = out->arcs.size();
            if (!failed)
                add_subpath(*out, *segments, closed, layer);
            for (auto i = polylines; i < out->polylines.size(); ++i)
                out->polylines[i].line_type = line_type;
            for (auto i = circles; i < out->circles.size(); ++i)
                out->circles[i].line_type = line_type;
            for (auto i = arcs; i < out->arcs.size(); ++i)
                out->arcs[i].line_type = line_type;
            if (!failed && filled && !segments->empty())
                fills->push_back(outline_of(*segments, tolerance));
        } catch (...) {
            failed = true;
        }
        segments->clear();
    }
};

path_walk& walk_of(void* arg) {
    return *static_cast<path_walk*>(arg);
}

void walk_moveto(fz_context*, void* arg, float x, float y) {
    auto& walk = walk_of(arg);
    walk.flush(false);
    walk.start = walk.pen = walk.map(x, y);
}

void walk_lineto(fz_context*, void* arg, float x, float y) {
    auto& walk = walk_of(arg);
    const point to = walk.map(x, y);
    walk.add({false, {walk.pen, walk.pen, to, to}});
    walk.pen = to;
}

void walk_curveto(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3,
                  float y3) {
    auto& walk = walk_of(arg);
    const point to = walk.map(x3, y3);
    walk.add({true, {walk.pen, walk.map(x1, y1), walk.map(x2, y2), to}});
    walk.pen = to;
}

void walk_closepath(fz_context*, void* arg) {
    auto& walk = walk_of(arg);
    walk.flush(true);
    walk.pen = walk.start;
}

const fz_path_walker kWalker = {walk_moveto, walk_lineto, walk_curveto, walk_closepath,
                                nullptr,     nullptr,     nullptr,      nullptr};

// A device that keeps only paths; MuPDF passes it as fz_device*.
struct vector_device {
    fz_device super;
    drawing* out;
    const page_place* place;
    std::vector<segment>* segments;   // the walks' scratch
    std::vector<fill_outline>* fills; // the walks' scratch for filled subpaths
    bool failed;                      // out of memory in a callback
};

// The colour as sRGB bytes; black when it has no colour space of its own (a pattern).
rgb to_rgb(fz_context* ctx, fz_colorspace* space, const float* colour, fz_color_params params) {
    if (space == nullptr || colour == nullptr)
        return {};
    float out[3] = {0, 0, 0};
    fz_convert_color(ctx, space, colour, fz_device_rgb(ctx), out, nullptr, params);
    auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return {byte(out[0]), byte(out[1]), byte(out[2])};
}

// Called by MuPDF while the page runs: nothing in here throws or has a destructor.
void collect_path(fz_context* ctx, fz_device* dev, const fz_path* path, fz_matrix ctm, rgb colour,
                  bool filled, fill_rule rule = fill_rule::nonzero,
                  const fz_stroke_state* stroke = nullptr) {
    auto* device = reinterpret_cast<vector_device*>(dev);
    if (device->failed)
        return;
    device->fills->clear();
    path_walk walk{device->out, device->place, device->segments, device->fills, ctm};
    walk.filled = filled;
    const auto& bounds = device->place->bounds;
    walk.tolerance = fill_tolerance(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
    try {
        walk.layer = is_mask_fill(colour, filled) ? mask_layer(*device->out)
                                                  : colour_layer(*device->out, colour);
        if (stroke != nullptr && stroke->dash_len > 0) {
            // The pattern is in the path's space: drawing units are the page's.
            const double scale = fz_matrix_expansion(ctm);
            std::vector<double> dashes;
            for (int i = 0; i < stroke->dash_len; ++i)
                dashes.push_back(stroke->dash_list[i] * scale);
            walk.line_type = dash_line_type(*device->out, dashes, stroke->dash_phase * scale);
        }
    } catch (...) {
        device->failed = true;
        return;
    }
    fz_walk_path(ctx, path, &kWalker, &walk);
    walk.flush(false);
    // A fill's subpaths are judged together: one may be another's hole.
    if (!walk.failed && filled) {
        try {
            add_fills(*device->out, *device->fills, walk.layer, rule);
        } catch (...) {
            walk.failed = true;
        }
    }
    device->fills->clear();
    device->failed = walk.failed;
}

void fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
               fz_colorspace* space, const float* colour, float, fz_color_params params) {
    collect_path(ctx, dev, path, ctm, to_rgb(ctx, space, colour, params), true,
                 even_odd ? fill_rule::even_odd : fill_rule::nonzero);
}

void stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                 const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* space,
                 const float* colour, float, fz_color_params params) {
    collect_path(ctx, dev, path, ctm, to_rgb(ctx, space, colour, params), false, fill_rule::nonzero,
                 stroke);
}

void append_utf8(std::string& out, int rune) {
    char bytes[FZ_UTFMAX];
    const int length = fz_runetochar(bytes, rune);
    out.append(bytes, static_cast<size_t>(length));
}

void collect_text(fz_stext_page* text, drawing& out, const page_place& place) {
    for (auto* block = text->first_block; block != nullptr; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (auto* line = block->u.t.first_line; line != nullptr; line = line->next) {
            if (line->first_char == nullptr)
                continue;
            text_line entry;
            entry.at = place.map(line->first_char->origin);
            entry.height = line->first_char->size;
            entry.angle = std::atan2(-line->dir.y, line->dir.x) * 180 / std::numbers::pi;
            const auto colour = static_cast<unsigned>(line->first_char->color);
            entry.layer = colour_layer(out, {static_cast<std::uint8_t>(colour >> 16),
                                             static_cast<std::uint8_t>(colour >> 8),
                                             static_cast<std::uint8_t>(colour)});
            for (auto* c = line->first_char; c != nullptr; c = c->next)
                append_utf8(entry.text, c->c);
            if (entry.text.find_first_not_of(' ') != std::string::npos)
                out.texts.push_back(std::move(entry));
        }
    }
}

// Runs the page, its paths going into the drawing, and returns its text for the caller to
// collect; null when MuPDF failed. MuPDF unwinds with longjmp: nothing in this function may have
// a destructor.
fz_stext_page* run_page(fz_context* ctx, fz_document* doc, int index, page_place* place,
                        drawing* out, std::vector<segment>* scratch,
                        std::vector<fill_outline>* fills) {
    fz_page* page = nullptr;
    vector_device* device = nullptr;
    fz_stext_page* text = nullptr;
    fz_var(page);
    fz_var(device);
    fz_var(text);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        place->bounds = fz_bound_page(ctx, page);
        device = fz_new_derived_device(ctx, vector_device);
        device->super.fill_path = fill_path;
        device->super.stroke_path = stroke_path;
        device->out = out;
        device->place = place;
        device->segments = scratch;
        device->fills = fills;
        device->failed = false;
        fz_run_page(ctx, page, &device->super, fz_identity, nullptr);
        fz_close_device(ctx, &device->super);
        if (device->failed)
            fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        text = fz_new_stext_page_from_page(ctx, page, nullptr);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device ? &device->super : nullptr);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        fz_drop_stext_page(ctx, text);
        text = nullptr;
    }
    return text;
}

// One page into the drawing; the page's width, or a negative value when MuPDF failed. The text
// is collected out here: it allocates, and a C++ exception must not start inside MuPDF's block.
double read_page(fz_context* ctx, fz_document* doc, int index, page_place& place, drawing& out) {
    std::vector<segment> scratch;
    std::vector<fill_outline> fills;
    const auto text = engine::own<engine::stext_ptr>(
        ctx, run_page(ctx, doc, index, &place, &out, &scratch, &fills));
    if (!text)
        return -1;
    collect_text(text.get(), out, place);
    return place.bounds.x1 - place.bounds.x0;
}

read_result read_range(fz_context* ctx, fz_document* doc, int count, int first, int last) {
    if (count <= 0)
        return {read_status::unreadable, {}};
    first = std::max(first, 1);
    last = last <= 0 || last > count ? count : last;
    if (first > last)
        return {read_status::bad_range, {}};
    read_result result{read_status::ok, {}};
    auto& content = result.content;
    const int frame_layer = page_frame_layer(content);
    page_place place;
    for (int number = first; number <= last; ++number) {
        const auto before = content.polylines.size();
        const double width = read_page(ctx, doc, number - 1, place, content);
        if (width < 0)
            return {read_status::unreadable, {}};
        // The page's frame comes before what the page draws.
        const double left = place.offset, right = place.offset + width;
        const double top = place.bounds.y1 - place.bounds.y0;
        content.polylines.insert(
            content.polylines.begin() + static_cast<std::ptrdiff_t>(before),
            {{{left, 0}, {right, 0}, {right, top}, {left, top}}, true, frame_layer});
        place.offset += width + kPageGap;
    }
    return result;
}

} // namespace

read_result read_pdf(const std::filesystem::path& pdf, int first, int last) {
    const engine::mupdf_context context;
    fz_context* ctx = context.get();
    if (ctx == nullptr)
        return {read_status::failed, {}};
    // Only PDFs, whatever the file's name; this program takes no password.
    auto opened = engine::open_document(ctx, pdf, engine::document_kind::pdf);
    switch (opened.status) {
    case engine::open_status::opened:
        return read_range(ctx, opened.document.get(), opened.pages, first, last);
    case engine::open_status::out_of_memory:
        return {read_status::failed, {}};
    case engine::open_status::password_needed:
    case engine::open_status::wrong_password:
    case engine::open_status::unreadable:
        break;
    }
    return {read_status::unreadable, {}};
}

} // namespace pdf2cad

#include "pdf2office/page_device.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "pdf2office/slide_photos.h"

namespace pdf2office {
namespace {

constexpr double kThinRule = 2.5;   // a filled rectangle thinner than this is a rule
constexpr double kShortestRule = 3; // shorter strokes are decoration, not rules

struct page_device {
    fz_device super;
    page_device_sink* sink;
    fz_device* target;
};

page_device* self(fz_device* dev) {
    return reinterpret_cast<page_device*>(dev);
}

// The device's and the path walker's callbacks run inside MuPDF's C frames, which no C++
// exception may cross: a rule that cannot be stored is dropped here. It only loses a table
// border.
void keep_rule(std::vector<rule_segment>& rules, const rule_segment& rule) noexcept {
    try {
        rules.push_back(rule);
    } catch (const std::exception&) {
    }
}

void keep_panel(std::vector<box>& panels, const box& panel) noexcept {
    try {
        panels.push_back(panel);
    } catch (const std::exception&) {
    }
}

void add_rule(std::vector<rule_segment>& rules, fz_point a, fz_point b, double thickness) {
    const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
    const double half = std::max(thickness, 0.5) / 2;
    if (dy < 0.5 && dx >= kShortestRule)
        keep_rule(rules, {{std::min(a.x, b.x), a.y - half, std::max(a.x, b.x), a.y + half}, true});
    else if (dx < 0.5 && dy >= kShortestRule)
        keep_rule(rules, {{a.x - half, std::min(a.y, b.y), a.x + half, std::max(a.y, b.y)}, false});
}

// Walks a stroked path: every straight axis-aligned segment is a rule.
struct stroke_walk {
    std::vector<rule_segment>* rules;
    fz_matrix ctm;
    double thickness;
    fz_point start{}, pen{};
};

void walk_move(fz_context*, void* arg, float x, float y) {
    auto* walk = static_cast<stroke_walk*>(arg);
    walk->start = walk->pen = fz_transform_point_xy(x, y, walk->ctm);
}

void walk_line(fz_context*, void* arg, float x, float y) {
    auto* walk = static_cast<stroke_walk*>(arg);
    const fz_point next = fz_transform_point_xy(x, y, walk->ctm);
    add_rule(*walk->rules, walk->pen, next, walk->thickness);
    walk->pen = next;
}

void walk_curve(fz_context*, void* arg, float, float, float, float, float x3, float y3) {
    auto* walk = static_cast<stroke_walk*>(arg);
    walk->pen = fz_transform_point_xy(x3, y3, walk->ctm);
}

void walk_close(fz_context*, void* arg) {
    auto* walk = static_cast<stroke_walk*>(arg);
    add_rule(*walk->rules, walk->pen, walk->start, walk->thickness);
    walk->pen = walk->start;
}

// A "re" operator walks as a rectangle callback when the walker has one; leave it null so
// MuPDF gives moves and lines.
const fz_path_walker kStrokeWalker = {walk_move, walk_line, walk_curve, walk_close,
                                      nullptr,   nullptr,   nullptr,    nullptr};

void capture_fill(fz_context* ctx, page_device* dev, const fz_path* path, fz_matrix ctm) {
    const fz_rect r = fz_bound_path(ctx, path, nullptr, ctm);
    const double w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (h < kThinRule && w >= kShortestRule)
        keep_rule(dev->sink->rules, {{r.x0, r.y0, r.x1, r.y1}, true});
    else if (w < kThinRule && h >= kShortestRule)
        keep_rule(dev->sink->rules, {{r.x0, r.y0, r.x1, r.y1}, false});
    else if (w >= kThinRule && h >= kThinRule &&
             w * h < 0.5 * dev->sink->page_width * dev->sink->page_height)
        keep_panel(dev->sink->panels, {r.x0, r.y0, r.x1, r.y1});
}

// MuPDF may unwind through here: the walk holds nothing with a destructor.
void capture_stroke(fz_context* ctx, page_device* dev, const fz_path* path,
                    const fz_stroke_state* stroke, fz_matrix ctm) {
    const double scale = fz_matrix_expansion(ctm);
    stroke_walk walk{&dev->sink->rules, ctm, (stroke ? stroke->linewidth : 1.0) * scale};
    fz_walk_path(ctx, path, &kStrokeWalker, &walk);
}

void dev_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd,
                   fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                   fz_color_params params) {
    capture_fill(ctx, self(dev), path, ctm);
    ++self(dev)->sink->drawn;
    if (self(dev)->target)
        fz_fill_path(ctx, self(dev)->target, path, even_odd, ctm, cs, color, alpha, params);
}

void dev_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                     const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params params) {
    capture_stroke(ctx, self(dev), path, stroke, ctm);
    ++self(dev)->sink->drawn;
    if (self(dev)->target)
        fz_stroke_path(ctx, self(dev)->target, path, stroke, ctm, cs, color, alpha, params);
}

void dev_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd,
                   fz_matrix ctm, fz_rect scissor) {
    if (self(dev)->target)
        fz_clip_path(ctx, self(dev)->target, path, even_odd, ctm, scissor);
}

void dev_clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                          const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    if (self(dev)->target)
        fz_clip_stroke_path(ctx, self(dev)->target, path, stroke, ctm, scissor);
}

void dev_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_rect scissor) {
    if (self(dev)->target)
        fz_clip_text(ctx, self(dev)->target, text, ctm, scissor);
}

void dev_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                          const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    if (self(dev)->target)
        fz_clip_stroke_text(ctx, self(dev)->target, text, stroke, ctm, scissor);
}

void dev_fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                    fz_color_params params) {
    ++self(dev)->sink->drawn;
    if (self(dev)->target)
        fz_fill_shade(ctx, self(dev)->target, shade, ctm, alpha, params);
}

void dev_fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                    fz_color_params params) {
    const auto* sink = self(dev)->sink;
    if (sink->skip_images)
        return;
    if (sink->skip_photos) {
        const fz_rect at = fz_transform_rect(fz_unit_rect, ctm);
        if (slide_photo(at.x1 - at.x0, at.y1 - at.y0, sink->page_width, sink->page_height))
            return;
    }
    ++self(dev)->sink->drawn;
    if (self(dev)->target)
        fz_fill_image(ctx, self(dev)->target, image, ctm, alpha, params);
}

void dev_fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                         fz_colorspace* cs, const float* color, float alpha,
                         fz_color_params params) {
    ++self(dev)->sink->drawn;
    if (self(dev)->target)
        fz_fill_image_mask(ctx, self(dev)->target, image, ctm, cs, color, alpha, params);
}

void dev_clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                         fz_rect scissor) {
    if (self(dev)->target)
        fz_clip_image_mask(ctx, self(dev)->target, image, ctm, scissor);
}

void dev_pop_clip(fz_context* ctx, fz_device* dev) {
    if (self(dev)->target)
        fz_pop_clip(ctx, self(dev)->target);
}

void dev_begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity,
                    fz_colorspace* cs, const float* bc, fz_color_params params) {
    if (self(dev)->target)
        fz_begin_mask(ctx, self(dev)->target, area, luminosity, cs, bc, params);
}

void dev_end_mask(fz_context* ctx, fz_device* dev) {
    if (self(dev)->target)
        fz_end_mask(ctx, self(dev)->target);
}

void dev_begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated,
                     int knockout, int blendmode, float alpha) {
    if (self(dev)->target)
        fz_begin_group(ctx, self(dev)->target, area, cs, isolated, knockout, blendmode, alpha);
}

void dev_end_group(fz_context* ctx, fz_device* dev) {
    if (self(dev)->target)
        fz_end_group(ctx, self(dev)->target);
}

int dev_begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep,
                   float ystep, fz_matrix ctm, int id) {
    if (self(dev)->target)
        return fz_begin_tile_id(ctx, self(dev)->target, area, view, xstep, ystep, ctm, id);
    return 0;
}

void dev_end_tile(fz_context* ctx, fz_device* dev) {
    if (self(dev)->target)
        fz_end_tile(ctx, self(dev)->target);
}

} // namespace

fz_device* new_page_device(fz_context* ctx, page_device_sink* sink, fz_device* target) {
    auto* dev = fz_new_derived_device(ctx, page_device);
    dev->sink = sink;
    dev->target = target;
    dev->super.fill_path = dev_fill_path;
    dev->super.stroke_path = dev_stroke_path;
    dev->super.clip_path = dev_clip_path;
    dev->super.clip_stroke_path = dev_clip_stroke_path;
    dev->super.clip_text = dev_clip_text;
    dev->super.clip_stroke_text = dev_clip_stroke_text;
    dev->super.fill_shade = dev_fill_shade;
    dev->super.fill_image = dev_fill_image;
    dev->super.fill_image_mask = dev_fill_image_mask;
    dev->super.clip_image_mask = dev_clip_image_mask;
    dev->super.pop_clip = dev_pop_clip;
    dev->super.begin_mask = dev_begin_mask;
    dev->super.end_mask = dev_end_mask;
    dev->super.begin_group = dev_begin_group;
    dev->super.end_group = dev_end_group;
    dev->super.begin_tile = dev_begin_tile;
    dev->super.end_tile = dev_end_tile;
    return &dev->super;
}

} // namespace pdf2office

/*
 * Collects the glyph names of a PDF page's Type 3 fonts, and wraps another MuPDF device so that
 * text reaches it with letters taken from glyph names where the Unicode value is missing, zero,
 * the replacement character, or only a ligature's first letter. type3_names walks the page's
 * resources once, up front, and loads each Type 3 font. That keeps alive the fz_font it uses as a
 * map key, so later spans of the page run can be looked up by their font pointer. For each text
 * call the device builds a changed copy only when some item needs it, forwards the copy or the
 * original to the target, then drops the copy. Clip, mask, group, tile, shading and image calls go
 * straight to the target. The type3_names passed in is read on every text call, so it must live as
 * long as the device is used.
 */
#include "pdf2office/glyph_text_device.h"

#include <cstring>
#include <exception>
#include <string_view>

#include "common/mupdf_context.h"
#include "pdf2office/glyph_names.h"

namespace pdf2office {

using engine::mupdf_attempt;

namespace {

// Resources nest (forms in forms, fonts in patterns): deeper ones and more objects than these
// are not looked into, so a page built as a maze is read in bounded time.
constexpr int kDeepest = 8;
constexpr size_t kMostObjects = 4000;

} // namespace

// MuPDF calls run inside mupdf_attempt, so an error there leaves pdf or resources null instead of
// unwinding through C++ frames. When no PDF page or no resources are obtained, the object holds no
// names, and name() then answers null for every font.
type3_names::type3_names(fz_context* ctx, fz_page* page) : ctx_(ctx) {
    pdf_page* pdf = nullptr;
    pdf_obj* resources = nullptr;
    mupdf_attempt(ctx, [&]() noexcept {
        pdf = pdf_page_from_fz_page(ctx, page);
        if (pdf) {
            doc_ = pdf->doc;
            resources = pdf_page_resources(ctx, pdf);
        }
    });
    if (resources == nullptr)
        return;
    // walk and add_font only throw from the standard containers; whatever they recorded before
    // that stays usable.
    try {
        walk(resources, 0);
    } catch (const std::exception&) {
        // Out of memory: the names found so far are kept.
    }
}

// Each descriptor loaded in add_font is dropped here, and not earlier, because names_ is keyed by
// the fz_font it holds, which must stay the same object while the page runs.
type3_names::~type3_names() {
    for (auto* font : loaded_)
        pdf_drop_font(ctx_, font);
}

// The table has one slot per single-byte code, so codes outside 0..255 have no name. An empty slot
// means /Differences named nothing for that code. The pointer returned points into this object's
// strings and stays valid while it lives.
const char* type3_names::name(const fz_font* font, int code) const noexcept {
    if (code < 0 || code > 255)
        return nullptr;
    const auto found = names_.find(font);
    if (found == names_.end() || found->second[static_cast<size_t>(code)].empty())
        return nullptr;
    return found->second[static_cast<size_t>(code)].c_str();
}

// Each entry of the Font, XObject and Pattern dictionaries is looked at. Type 3 fonts are recorded
// and their own Resources walked, since their glyph procedures may use more fonts. Forms and
// patterns have their Resources walked. Other fonts are not looked into.
void type3_names::walk(pdf_obj* resources, int depth) {
    if (resources == nullptr || depth > kDeepest || visited_.size() > kMostObjects)
        return;
    int number = 0;
    mupdf_attempt(ctx_, [&]() noexcept { number = pdf_to_num(ctx_, resources); });
    // Only indirect objects have a number above 0. These are walked once, even when shared or
    // referenced in a cycle. Direct dictionaries are walked every time they are met, bounded by
    // kDeepest.
    if (number > 0 && !visited_.insert(number).second)
        return;
    // Fonts, then the forms and patterns whose content may use more of them.
    for (const auto kind : {PDF_NAME(Font), PDF_NAME(XObject), PDF_NAME(Pattern)}) {
        pdf_obj* dict = nullptr;
        int count = 0;
        mupdf_attempt(ctx_, [&]() noexcept {
            dict = pdf_dict_get(ctx_, resources, kind);
            count = pdf_dict_len(ctx_, dict);
        });
        // visited_ gains an entry for each indirect resources dictionary and font, so this stops
        // the scan once kMostObjects have been seen, even in the middle of a dictionary.
        for (int i = 0; i < count && visited_.size() <= kMostObjects; ++i) {
            pdf_obj* item = nullptr;
            pdf_obj* inner = nullptr;
            bool type3 = false;
            // If any call here fails, type3 stays false and inner may stay null; walk(nullptr)
            // then returns at once.
            mupdf_attempt(ctx_, [&]() noexcept {
                item = pdf_dict_get_val(ctx_, dict, i);
                type3 =
                    kind == PDF_NAME(Font) &&
                    pdf_name_eq(ctx_, pdf_dict_get(ctx_, item, PDF_NAME(Subtype)), PDF_NAME(Type3));
                inner = pdf_dict_get(ctx_, item, PDF_NAME(Resources));
            });
            if (type3)
                add_font(resources, item);
            if (kind != PDF_NAME(Font) || type3)
                walk(inner, depth + 1);
        }
    }
}

// Fonts share visited_ with resources dictionaries; object numbers differ between objects, so a
// font reached from several places is loaded once. Reserving before the load lets the descriptor
// be stored without a throw that would leak it. In /Differences an integer sets the next code, and
// each name after it takes that code and the next ones. For example, [65 /f_i /f_f_l] gives 65
// "f_i" and 66 "f_f_l". Names at codes outside 0..255 are skipped.
void type3_names::add_font(pdf_obj* resources, pdf_obj* font) {
    int number = 0;
    mupdf_attempt(ctx_, [&]() noexcept { number = pdf_to_num(ctx_, font); });
    if (number > 0 && !visited_.insert(number).second)
        return;
    loaded_.reserve(loaded_.size() + 1);
    pdf_font_desc* desc = nullptr;
    const char* names[256] = {};
    const bool ok = mupdf_attempt(ctx_, [&]() noexcept {
        desc = pdf_load_font(ctx_, doc_, resources, font);
        pdf_obj* diff = pdf_dict_getp(ctx_, font, "Encoding/Differences");
        int code = 0;
        for (int i = 0, n = pdf_array_len(ctx_, diff); i < n; ++i) {
            pdf_obj* item = pdf_array_get(ctx_, diff, i);
            if (pdf_is_int(ctx_, item))
                code = pdf_to_int(ctx_, item);
            else if (pdf_is_name(ctx_, item) && code >= 0 && code < 256)
                names[code++] = pdf_to_name(ctx_, item);
        }
    });
    if (desc == nullptr)
        return;
    loaded_.push_back(desc); // reserved above: cannot throw
    // A font that loaded but whose /Differences could not be read stays in loaded_ and is dropped
    // later; it just gives no names.
    if (!ok || desc->font == nullptr)
        return;
    // Names are copied into strings at once, so the table does not depend on the PDF name objects.
    auto& table = names_[desc->font];
    for (size_t code = 0; code < 256; ++code)
        if (names[code] != nullptr)
            table[code] = names[code];
}

namespace {

// super comes first so that the fz_device* MuPDF passes to each callback can be cast back to this
// struct in self().
struct glyph_text_device {
    fz_device super;
    const type3_names* names;
    fz_device* target;
};

glyph_text_device* self(fz_device* dev) {
    return reinterpret_cast<glyph_text_device*>(dev);
}

// A substring match, so font names with a prefix before "Dingbats" also count.
bool dingbats(const fz_font* font) {
    return std::strstr(font->name, "Dingbats") != nullptr;
}

// The letters that replace item i of the span; count 0 keeps the item as it is.
glyph_letters replacement(fz_context* ctx, const glyph_text_device* dev, const fz_text_span* span,
                          int i) noexcept {
    // Items of no glyph continue the character list of the glyph before them, and they are left
    // alone, as are items whose ucs is -1.
    const fz_text_item& item = span->items[i];
    fz_font* font = span->font;
    if (item.gid < 0 || item.ucs == -1)
        return {};
    // With no usable value, any known glyph name is taken, a single letter too. With a value, only
    // a ligature whose first letter equals it replaces it.
    const bool unmapped = item.ucs == FZ_REPLACEMENT_CHARACTER || item.ucs == 0;
    // A glyph mapped to several characters comes as items of no glyph after it: mapped well.
    const bool several = i + 1 < span->len && span->items[i + 1].gid < 0;
    if (several && !unmapped)
        return {};
    char buffer[64] = {};
    const char* name = nullptr;
    // For a Type 3 font the glyph id is looked up as the character code in the names read from
    // /Differences.
    if (font->t3procs != nullptr) {
        name = dev->names ? dev->names->name(font, item.gid) : nullptr;
    } else if (font->ft_face != nullptr) {
        // buffer starts zeroed, so if no name is written it reads as empty and the item is kept.
        fz_get_glyph_name(ctx, font, item.gid, buffer, sizeof buffer);
        name = buffer;
    }
    if (name == nullptr || *name == '\0')
        return {};
    // The dingbat mark is tried first and replaces the item whether or not MuPDF gave it a value.
    if (dingbats(font)) {
        if (const int mark = dingbat_mark(name); mark != 0) {
            glyph_letters out;
            out.count = 1;
            out.letters[0] = mark;
            return out;
        }
    }
    if (unmapped)
        return name_letters(name);
    // MuPDF reads "f_i" as "f": the ligature's first letter alone stands for its name.
    const glyph_letters ligature = ligature_letters(name);
    // For example, a glyph named "f_i" that MuPDF read as 'f' gives f, i and is replaced. A glyph
    // named "fi" that already carries U+FB01 also gives f, i, but 'f' differs from U+FB01, so it
    // is kept.
    if (ligature.count > 0 && ligature.letters[0] == item.ucs)
        return ligature;
    return {};
}

// This scan runs before any copy is made, so text with nothing to change goes to the target
// without allocation. For text that does change, replacement is worked out again for each item
// while copying.
bool needs_fixing(fz_context* ctx, const glyph_text_device* dev, const fz_text* text) noexcept {
    for (const fz_text_span* span = text->head; span; span = span->next)
        for (int i = 0; i < span->len; ++i)
            if (replacement(ctx, dev, span, i).count > 0)
                return true;
    return false;
}

// A copy of text with the replacements made; null when nothing changes. The extra letters of a
// replacement follow as items of no glyph, as MuPDF gives a glyph mapped to several characters.
fz_text* fixed_text(fz_context* ctx, const glyph_text_device* dev, const fz_text* text) {
    if (!needs_fixing(ctx, dev, text))
        return nullptr;
    // fz_show_glyph can throw. The catch drops the partial copy before passing the error on, so
    // the caller gets no half-built text.
    fz_text* out = fz_new_text(ctx);
    fz_try(ctx) {
        for (const fz_text_span* span = text->head; span; span = span->next) {
            const auto dir = static_cast<fz_bidi_direction>(span->markup_dir);
            const auto language = static_cast<fz_text_language>(span->language);
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item& item = span->items[i];
                fz_matrix trm = span->trm;
                trm.e = item.x;
                trm.f = item.y;
                const glyph_letters letters = replacement(ctx, dev, span, i);
                if (letters.count == 0) {
                    fz_show_glyph(ctx, out, span->font, trm, item.gid, item.ucs,
                                  static_cast<int>(span->wmode), static_cast<int>(span->bidi_level),
                                  dir, language);
                    continue;
                }
                // The extra letters share the first glyph's origin. For example, "f_f_l" at glyph
                // 12 becomes (12, f), (-1, f), (-1, l).
                for (int k = 0; k < letters.count; ++k)
                    fz_show_glyph(ctx, out, span->font, trm, k == 0 ? item.gid : -1,
                                  letters.letters[static_cast<size_t>(k)],
                                  static_cast<int>(span->wmode), static_cast<int>(span->bidi_level),
                                  dir, language);
            }
        }
    }
    fz_catch(ctx) {
        fz_drop_text(ctx, out);
        fz_rethrow(ctx);
    }
    return out;
}

// Each text call: the fixed copy (or the text itself) goes on to the target, and the copy is
// dropped whatever the target does. `call` holds nothing with a destructor.
template <class Call>
void forward_text(fz_context* ctx, fz_device* dev, const fz_text* text, Call call) {
    // fixed_text runs outside the try: if it throws, there is no copy to drop yet.
    fz_text* fixed = fixed_text(ctx, self(dev), text);
    fz_try(ctx) {
        call(fixed ? fixed : text);
    }
    fz_always(ctx) {
        fz_drop_text(ctx, fixed);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

void dev_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    forward_text(ctx, dev, text, [&](const fz_text* use) {
        fz_fill_text(ctx, self(dev)->target, use, ctm, cs, color, alpha, params);
    });
}

void dev_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                     const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params params) {
    forward_text(ctx, dev, text, [&](const fz_text* use) {
        fz_stroke_text(ctx, self(dev)->target, use, stroke, ctm, cs, color, alpha, params);
    });
}

void dev_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_rect scissor) {
    forward_text(ctx, dev, text, [&](const fz_text* use) {
        fz_clip_text(ctx, self(dev)->target, use, ctm, scissor);
    });
}

void dev_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                          const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    forward_text(ctx, dev, text, [&](const fz_text* use) {
        fz_clip_stroke_text(ctx, self(dev)->target, use, stroke, ctm, scissor);
    });
}

void dev_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    forward_text(ctx, dev, text,
                 [&](const fz_text* use) { fz_ignore_text(ctx, self(dev)->target, use, ctm); });
}

// Shadings and images are forwarded unchanged.
void dev_fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                    fz_color_params params) {
    fz_fill_shade(ctx, self(dev)->target, shade, ctm, alpha, params);
}

void dev_fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                    fz_color_params params) {
    fz_fill_image(ctx, self(dev)->target, image, ctm, alpha, params);
}

void dev_fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                         fz_colorspace* cs, const float* color, float alpha,
                         fz_color_params params) {
    fz_fill_image_mask(ctx, self(dev)->target, image, ctm, cs, color, alpha, params);
}

// Clips, masks, groups and tiles go on too: the target keeps its own stack of them (the scissor
// it cuts shadings and images to).
void dev_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd,
                   fz_matrix ctm, fz_rect scissor) {
    fz_clip_path(ctx, self(dev)->target, path, even_odd, ctm, scissor);
}

void dev_clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                          const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_path(ctx, self(dev)->target, path, stroke, ctm, scissor);
}

void dev_clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                         fz_rect scissor) {
    fz_clip_image_mask(ctx, self(dev)->target, image, ctm, scissor);
}

void dev_pop_clip(fz_context* ctx, fz_device* dev) {
    fz_pop_clip(ctx, self(dev)->target);
}

void dev_begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity,
                    fz_colorspace* cs, const float* bc, fz_color_params params) {
    fz_begin_mask(ctx, self(dev)->target, area, luminosity, cs, bc, params);
}

void dev_end_mask(fz_context* ctx, fz_device* dev) {
    fz_end_mask(ctx, self(dev)->target);
}

void dev_begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated,
                     int knockout, int blendmode, float alpha) {
    fz_begin_group(ctx, self(dev)->target, area, cs, isolated, knockout, blendmode, alpha);
}

void dev_end_group(fz_context* ctx, fz_device* dev) {
    fz_end_group(ctx, self(dev)->target);
}

// The target's result goes back to the caller unchanged, and the same tile id is passed on.
int dev_begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep,
                   float ystep, fz_matrix ctm, int id) {
    return fz_begin_tile_id(ctx, self(dev)->target, area, view, xstep, ystep, ctm, id);
}

void dev_end_tile(fz_context* ctx, fz_device* dev) {
    fz_end_tile(ctx, self(dev)->target);
}

} // namespace

// Each callback set here forwards to target. The text ones go through forward_text; the others
// pass their arguments as given.
fz_device* new_glyph_text_device(fz_context* ctx, const type3_names* names, fz_device* target) {
    auto* dev = fz_new_derived_device(ctx, glyph_text_device);
    dev->names = names;
    dev->target = target;
    dev->super.fill_text = dev_fill_text;
    dev->super.stroke_text = dev_stroke_text;
    dev->super.clip_text = dev_clip_text;
    dev->super.clip_stroke_text = dev_clip_stroke_text;
    dev->super.ignore_text = dev_ignore_text;
    dev->super.clip_path = dev_clip_path;
    dev->super.clip_stroke_path = dev_clip_stroke_path;
    dev->super.clip_image_mask = dev_clip_image_mask;
    dev->super.pop_clip = dev_pop_clip;
    dev->super.begin_mask = dev_begin_mask;
    dev->super.end_mask = dev_end_mask;
    dev->super.begin_group = dev_begin_group;
    dev->super.end_group = dev_end_group;
    dev->super.begin_tile = dev_begin_tile;
    dev->super.end_tile = dev_end_tile;
    dev->super.fill_shade = dev_fill_shade;
    dev->super.fill_image = dev_fill_image;
    dev->super.fill_image_mask = dev_fill_image_mask;
    return &dev->super;
}

} // namespace pdf2office

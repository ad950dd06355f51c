/*
 * Records which codes each font shows by walking every page of the page tree with a tracer. Each
 * page's content and its annotations' appearance streams are parsed by qpdf into a text_callbacks.
 * That object tracks the current font through q/Q, Tf and gs and reports shown strings back to the
 * tracer, which stores codes per font in `uses`. Forms drawn with Do are followed recursively,
 * inheriting the caller's font and resources. Afterwards doubt_untraced walks the whole object
 * graph from the trailer and marks as doubtful the fonts of anything whose content was not
 * followed. It relies on `traced`, so it must run after every page has been traced.
 */
#include "convertservice/pdf_tools_font_uses.h"

#include <map>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <string>
#include <utility>

namespace convertservice {
namespace {

// Depth is 0 on a page's content and 1 on an appearance stream. A form reached deeper than 12 is
// not followed, and the fonts of the resources it would draw with become doubtful.
constexpr int kMaxFormDepth = 12; // forms drawing forms: deeper nesting is not followed
// Font index meaning that no known font is set. Text shown under it is not recorded.
constexpr int kNoFont = -1;

class tracer;

// Follows one content stream's text state and reports the codes each font shows.
class text_callbacks : public QPDFObjectHandle::ParserCallbacks {
public:
    // `font` is the index into the tracer's `uses.fonts` in force when the stream starts,
    // inherited from whoever drew the form.
    text_callbacks(tracer& t, QPDFObjectHandle resources, int font, int depth)
        : tracer_(t), resources_(std::move(resources)), font_(font), depth_(depth) {}

    void handleObject(QPDFObjectHandle object) override;
    void handleEOF() override {}

private:
    void run(const std::string& op);
    QPDFObjectHandle resource(const char* kind);

    tracer& tracer_;
    QPDFObjectHandle resources_;
    int font_;
    int depth_;
    // The font index saved at each q that is not yet matched by a Q. A Q with nothing saved is
    // ignored.
    std::vector<int> saved_;
    // The operands seen since the last operator. They are cleared once that operator has run.
    std::vector<QPDFObjectHandle> operands_;
};

class tracer {
public:
    font_uses uses;
    std::set<QPDFObjGen> traced; // pages and forms whose content was followed to its end

    // The font's entry in `uses`, made on its first use.
    int font_index(QPDFObjectHandle font) {
        // Indirect fonts are found by object id in a map. Direct fonts have no id, so they are
        // found by a linear scan that compares object identity.
        if (font.isIndirect()) {
            const auto found = indirect_.find(font.getObjGen());
            if (found != indirect_.end())
                return found->second;
        } else {
            for (std::size_t i = 0; i < uses.fonts.size(); ++i)
                if (uses.fonts[i].font.isSameObjectAs(font))
                    return static_cast<int>(i);
        }
        font_use use;
        use.font = font;
        // Type0 fonts show two-byte codes. Under a CMap other than Identity-H or Identity-V, those
        // codes are not the CIDs, so the font is flagged.
        if (font.getKey("/Subtype").isNameAndEquals("/Type0")) {
            use.two_byte = true;
            auto cmap = font.getKey("/Encoding");
            use.untraced_cmap =
                !cmap.isNameAndEquals("/Identity-H") && !cmap.isNameAndEquals("/Identity-V");
        }
        uses.fonts.push_back(std::move(use));
        // The index stays valid because entries are only ever appended to `uses.fonts`.
        const int index = static_cast<int>(uses.fonts.size() - 1);
        if (font.isIndirect())
            indirect_.emplace(font.getObjGen(), index);
        return index;
    }

    // Splits the shown bytes into codes of the font's width. For a two-byte font a trailing odd
    // byte is ignored: bytes 01 02 03 give only the code 0x0102.
    void show(int font, const std::string& bytes) {
        if (font == kNoFont)
            return;
        auto& use = uses.fonts[static_cast<std::size_t>(font)];
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        if (use.two_byte) {
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
                use.codes.insert(static_cast<unsigned>(b[i] << 8 | b[i + 1]));
        } else {
            // Each byte is one code, from 0 to 255.
            use.codes.insert(b, b + bytes.size());
        }
    }

    // Adds every dictionary under the resources' /Font to `doubtful`. A font may be added more
    // than once, and resources that are not a dictionary add nothing.
    void doubt_fonts_of(QPDFObjectHandle resources) {
        if (!resources.isDictionary())
            return;
        auto fonts = resources.getKey("/Font");
        if (!fonts.isDictionary())
            return;
        for (const auto& key : fonts.getKeys())
            if (auto font = fonts.getKey(key); font.isDictionary())
                uses.doubtful.push_back(font);
    }

    // Follows `content` (a stream or an array of them) to its end; when it cannot be, every font of
    // `resources` is doubtful.
    bool trace(QPDFObjectHandle content, QPDFObjectHandle resources, int font, int depth) {
        // A parse error or an exception thrown by the callbacks ends the trace. Codes recorded
        // before that point stay.
        bool complete = true;
        try {
            text_callbacks callbacks(*this, resources, font, depth);
            QPDFObjectHandle::parseContentStream(content, &callbacks);
        } catch (const std::exception&) {
            complete = false;
        }
        if (!complete)
            doubt_fonts_of(resources);
        return complete;
    }

    void trace_form(QPDFObjectHandle form, QPDFObjectHandle resources, int font, int depth) {
        // Anything other than a form stream, such as an image or a missing XObject, is ignored.
        if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
            return;
        const auto og = form.getObjGen();
        if (depth > kMaxFormDepth) {
            doubt_fonts_of(resources);
            return;
        }
        auto own = form.getDict().getKey("/Resources");
        // A form without resources of its own draws with its caller's: it is followed each time.
        if (own.isDictionary() && !forms_done_.insert({og, font}).second)
            return;
        // `active_` holds the forms on the current chain of Do calls.
        if (!active_.insert(og).second)
            return; // a form drawing itself
        // A form counts as followed only when its parse reached the end.
        if (trace(form, own.isDictionary() ? own : resources, font, depth))
            traced.insert(og);
        active_.erase(og);
    }

    void trace_page(QPDFPageObjectHelper& page) {
        auto object = page.getObjectHandle();
        // Looks up /Resources with inheritance from the page tree.
        auto resources = page.getAttribute("/Resources", false);
        auto contents = object.getKey("/Contents");
        // A page without contents has nothing left unfollowed, so it counts as traced.
        if (contents.isNull() || trace(contents, resources, kNoFont, 0))
            traced.insert(object.getObjGen());
        auto annotations = object.getKey("/Annots");
        if (!annotations.isArray())
            return;
        for (auto& annotation : annotations.getArrayAsVector()) {
            auto appearances =
                annotation.isDictionary() ? annotation.getKey("/AP") : QPDFObjectHandle::newNull();
            if (!appearances.isDictionary())
                continue;
            // Each of the normal, rollover and down appearances is either a stream or a dictionary
            // of streams by state. They start at depth 1 with no font and no inherited resources.
            for (const char* kind : {"/N", "/R", "/D"}) {
                auto appearance = appearances.getKey(kind);
                if (appearance.isStream()) {
                    trace_form(appearance, QPDFObjectHandle::newNull(), kNoFont, 1);
                } else if (appearance.isDictionary()) {
                    for (const auto& state : appearance.getKeys())
                        trace_form(appearance.getKey(state), QPDFObjectHandle::newNull(), kNoFont,
                                   1);
                }
            }
        }
    }

private:
    // Maps an indirect font's object id to its index in `uses.fonts`.
    std::map<QPDFObjGen, int> indirect_;
    // Pairs of a form that has its own resources and the font index it was followed with.
    std::set<std::pair<QPDFObjGen, int>> forms_done_;
    std::set<QPDFObjGen> active_;
};

// Operands accumulate until an operator arrives, and then that operator consumes them.
void text_callbacks::handleObject(QPDFObjectHandle object) {
    if (!object.isOperator()) {
        operands_.push_back(object);
        return;
    }
    run(object.getOperatorValue());
    operands_.clear();
}

// The resource of `kind` that the operator's last operand names (null when there is none).
QPDFObjectHandle text_callbacks::resource(const char* kind) {
    // Gives null when there are no operands, when the last operand is not a name, or when there
    // are no resources.
    if (operands_.empty() || !operands_.back().isName() || !resources_.isDictionary())
        return QPDFObjectHandle::newNull();
    auto group = resources_.getKey(kind);
    if (!group.isDictionary())
        return QPDFObjectHandle::newNull();
    return group.getKey(operands_.back().getName());
}

void text_callbacks::run(const std::string& op) {
    if (op == "q") {
        saved_.push_back(font_);
    } else if (op == "Q") {
        if (!saved_.empty()) {
            font_ = saved_.back();
            saved_.pop_back();
        }
    } else if (op == "Tf") {
        // Tf takes a name and a size. Popping the size leaves the name last for resource(). With a
        // single operand, that operand is taken as the name.
        if (operands_.size() >= 2)
            operands_.pop_back(); // the size
        auto font = resource("/Font");
        // A name missing from /Font leaves no font set, so text shown after it is not recorded.
        font_ = font.isDictionary() ? tracer_.font_index(font) : kNoFont;
        // Glyphs of a Type 3 font without resources of their own draw with the caller's fonts.
        if (font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type3") &&
            !font.getKey("/Resources").isDictionary())
            tracer_.doubt_fonts_of(resources_);
    } else if (op == "gs") {
        // An ExtGState's /Font is an array of a font and a size. Its first item becomes the
        // current font.
        auto state = resource("/ExtGState");
        if (state.isDictionary()) {
            auto font = state.getKey("/Font");
            if (font.isArray() && font.getArrayNItems() > 0 && font.getArrayItem(0).isDictionary())
                font_ = tracer_.font_index(font.getArrayItem(0));
        }
    } else if (op == "Tj" || op == "'" || op == "\"") {
        // Tj, ' and " all carry the string to show as their last operand.
        if (!operands_.empty() && operands_.back().isString())
            tracer_.show(font_, operands_.back().getStringValue());
    } else if (op == "TJ") {
        if (!operands_.empty() && operands_.back().isArray())
            for (auto& item : operands_.back().getArrayAsVector())
                if (item.isString())
                    tracer_.show(font_, item.getStringValue());
    } else if (op == "Do") {
        // The form inherits the current font and these resources. If it has resources of its own,
        // trace_form uses those instead.
        tracer_.trace_form(resource("/XObject"), resources_, font_, depth_ + 1);
    }
}

// Fonts that places not followed can draw with: the resources of every page, form, pattern or
// Type 3 font reachable in the document whose content was not followed, form fields' default
// resources, and fonts set by graphics states.
void doubt_untraced(QPDF& pdf, tracer& t) {
    // Traverses depth-first from the trailer. Indirect objects are visited once, by id. Direct
    // objects are visited each time they are reached.
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> stack{pdf.getTrailer()};
    while (!stack.empty()) {
        auto object = stack.back();
        stack.pop_back();
        if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
            continue;
        if (object.isArray()) {
            for (auto& item : object.getArrayAsVector())
                stack.push_back(item);
            continue;
        }
        auto dict = object.isStream() ? object.getDict() : object;
        if (!dict.isDictionary())
            continue;
        // /DR holds the default resources of form fields, which may draw with any of those fonts.
        t.doubt_fonts_of(dict.getKey("/DR"));
        if (auto font = dict.getKey("/Font");
            font.isArray() && font.getArrayNItems() > 0 && font.getArrayItem(0).isDictionary())
            t.uses.doubtful.push_back(font.getArrayItem(0));
        auto resources = dict.getKey("/Resources");
        // Only indirect pages and forms can appear in `traced`, so a direct stream's resources are
        // always doubted.
        const bool followed = object.isIndirect() && t.traced.count(object.getObjGen()) != 0;
        // Resources of the page tree's nodes are those of the pages below, which are followed.
        if (resources.isDictionary() && !followed &&
            !dict.getKey("/Type").isNameAndEquals("/Pages"))
            t.doubt_fonts_of(resources);
        // Every value is pushed, including links back up the tree such as /Parent. The `seen` set
        // stops the revisits.
        for (const auto& key : dict.getKeys())
            stack.push_back(dict.getKey(key));
    }
}

} // namespace

// Pages are traced before doubt_untraced runs, so that the `traced` set is complete when it reads
// it.
font_uses trace_font_uses(QPDF& pdf) {
    tracer t;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
        t.trace_page(page);
    doubt_untraced(pdf, t);
    return std::move(t.uses);
}

} // namespace convertservice

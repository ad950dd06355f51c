/*
 * Replaces embedded TrueType and OpenType programs with subsets of the glyphs the document
 * reaches. subset_fonts traces font uses, sets aside every program that a doubtful font points to,
 * and groups the remaining uses by program stream. Each group goes to subset_program. That
 * function checks that every user is supported, reads the program, gathers the reached glyphs with
 * glyphs_of, and subsets it. It then reloads the subset and checks that each user reaches the same
 * glyphs. Only then does it replace the stream with Flate data and tag the fonts' names. A program
 * that fails is left alone without affecting the others.
 */
#include "convertservice/pdf_tools_fonts.h"

#include <map>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include "convertservice/pdf_tools_font_glyphs.h"
#include "convertservice/pdf_tools_font_subset.h"
#include "convertservice/pdf_tools_font_uses.h"

namespace convertservice {
namespace {

// The dictionary holding the font descriptor: the font itself, or a Type0 font's CIDFont.
QPDFObjectHandle descendant_of(QPDFObjectHandle font) {
    // A Type0 font whose /DescendantFonts is not a one-item array gives null, which yields no
    // descriptor and no program.
    if (!font.getKey("/Subtype").isNameAndEquals("/Type0"))
        return font;
    auto descendants = font.getKey("/DescendantFonts");
    if (descendants.isArray() && descendants.getArrayNItems() == 1)
        return descendants.getArrayItem(0);
    return QPDFObjectHandle::newNull();
}

QPDFObjectHandle descriptor_of(QPDFObjectHandle font) {
    auto owner = descendant_of(font);
    return owner.isDictionary() ? owner.getKey("/FontDescriptor") : QPDFObjectHandle::newNull();
}

// The embedded TrueType or OpenType program (null for none, or for another kind).
QPDFObjectHandle program_of(QPDFObjectHandle font) {
    auto descriptor = descriptor_of(font);
    if (!descriptor.isDictionary())
        return QPDFObjectHandle::newNull();
    if (auto program = descriptor.getKey("/FontFile2"); program.isStream())
        return program;
    auto program = descriptor.getKey("/FontFile3");
    if (program.isStream() && program.getDict().getKey("/Subtype").isNameAndEquals("/OpenType"))
        return program;
    return QPDFObjectHandle::newNull();
}

// "/ABCDEF+Name": six capitals and a plus.
bool tagged(QPDFObjectHandle name) {
    if (!name.isName())
        return false;
    const auto text = name.getName();
    // "/ABCDEF+" takes 8 characters: index 0 is the slash, indexes 1 to 6 are the capitals, and
    // index 7 is the plus.
    if (text.size() < 8 || text[7] != '+')
        return false;
    for (std::size_t i = 1; i < 7; ++i)
        if (text[i] < 'A' || text[i] > 'Z')
            return false;
    return true;
}

// The names a subset tag goes on: the font's, its CIDFont's and its descriptor's.
std::vector<std::pair<QPDFObjectHandle, std::string>> names_of(QPDFObjectHandle font) {
    std::vector<std::pair<QPDFObjectHandle, std::string>> names{{font, "/BaseFont"}};
    auto owner = descendant_of(font);
    if (!owner.isSameObjectAs(font))
        names.emplace_back(owner, "/BaseFont");
    // The descriptor may be null. The caller renames only keys that hold a name.
    names.emplace_back(descriptor_of(font), "/FontName");
    return names;
}

bool supported(font_use& use) {
    // A two-byte user needs an Identity CMap and a CIDFontType2 descendant. A simple user needs
    // the subtype TrueType or Type1.
    if (use.two_byte)
        return !use.untraced_cmap &&
               descendant_of(use.font).getKey("/Subtype").isNameAndEquals("/CIDFontType2");
    auto subtype = use.font.getKey("/Subtype");
    return subtype.isNameAndEquals("/TrueType") || subtype.isNameAndEquals("/Type1");
}

// Six capitals from the program and its glyphs: different subsets get different tags.
std::string tag_for(QPDFObjGen program, const std::set<unsigned>& glyphs) {
    // Mixes FNV-1a style: each value is xored in and the hash is then multiplied. The program's
    // object number and every kept glyph feed the hash.
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    mix(static_cast<std::uint64_t>(program.getObj()));
    for (const unsigned glyph : glyphs)
        mix(glyph);
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        // Takes six base-26 digits of the hash as letters. For example, hash % 26 == 2 gives 'C'.
        tag += static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag + "+";
}

// The glyphs each user reaches in `program`; nothing when one cannot be told.
std::optional<std::set<unsigned>> glyphs_of(const std::vector<font_use*>& users,
                                            const font_program& program) {
    // Glyph 0 starts the set, matching the subsetter, which always keeps it.
    std::set<unsigned> glyphs{0};
    for (auto* use : users) {
        const auto reached = use->two_byte ? cid_font_glyphs(descendant_of(use->font), use->codes)
                                           : simple_font_glyphs(use->font, use->codes, program);
        // If one user's glyphs cannot be told, the whole program is left as it is.
        if (!reached)
            return std::nullopt;
        glyphs.insert(reached->begin(), reached->end());
    }
    return glyphs;
}

std::shared_ptr<Buffer> deflated(const std::string& bytes) {
    Pl_Buffer buffer("subset");
    Pl_Flate flate("subset", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    flate.finish();
    return buffer.getBufferSharedPointer();
}

bool subset_program(QPDFObjectHandle stream, const std::vector<font_use*>& users) {
    // One simple-font user is enough to keep cmap whole and keep glyph names for all users of the
    // program.
    bool for_codes = false;
    for (auto* use : users) {
        if (!supported(*use))
            return false;
        for_codes = for_codes || !use->two_byte;
    }
    // Reads the program with its stream filters decoded.
    const auto data = stream.getStreamData(qpdf_dl_generalized);
    const font_program program(
        std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
    const auto& cmaps = program.cmaps();
    // Rejects a program that is not sfnt, a program whose cmap cannot be read when simple fonts
    // need it, and a program whose CFF outlines are only in CFF2.
    if (!cmaps.sfnt() || (for_codes && cmaps.unreadable()) ||
        (program.cff() && !cmaps.has_table("CFF ")))
        return false;
    for (auto* use : users)
        if (use->two_byte && program.cff())
            return false; // CIDs reach CFF glyphs through the CFF's charset, not read here
    auto glyphs = glyphs_of(users, program);
    if (!glyphs)
        return false;
    // Glyph ids the program does not have are dropped: with 100 glyphs, ids 100 and up go.
    const unsigned count = program.glyph_count();
    std::erase_if(*glyphs, [&](unsigned glyph) { return glyph >= count; });
    const auto subset = subset_font_program(program, *glyphs, for_codes);
    if (!subset)
        return false;
    // The subset must reach the same glyphs as the whole program did.
    const font_program check(*subset);
    // Because glyph ids are kept, the subset's glyph count must exceed the largest kept id. Every
    // user must then reach the same glyph set in both programs.
    if (check.glyph_count() <= *glyphs->rbegin() ||
        glyphs_of(users, check) != glyphs_of(users, program))
        return false;
    auto packed = deflated(*subset);
    // The new data replaces the stream only when it is smaller than the stored, still-encoded
    // data.
    if (packed->getSize() >= stream.getRawStreamData()->getSize())
        return false;
    stream.replaceStreamData(packed, QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
    auto dict = stream.getDict();
    // /Length1 is set when already present, or when the stream has no /Subtype name, as with
    // FontFile2. FontFile3 streams carry /Subtype /OpenType.
    if (!dict.getKey("/Length1").isNull() || !dict.getKey("/Subtype").isName())
        dict.replaceKey("/Length1",
                        QPDFObjectHandle::newInteger(static_cast<long long>(subset->size())));
    // One tag per program goes on every user's names, except names that already carry a tag.
    const auto tag = tag_for(stream.getObjGen(), *glyphs);
    for (auto* use : users)
        for (auto& [owner, key] : names_of(use->font))
            if (auto name = owner.getKey(key); name.isName() && !tagged(name))
                owner.replaceKey(key,
                                 QPDFObjectHandle::newName("/" + tag + name.getName().substr(1)));
    return true;
}

} // namespace

int subset_fonts(QPDF& pdf) {
    int replaced = 0;
    try {
        auto uses = trace_font_uses(pdf);
        // The object ids of programs that some doubtful font points to. These programs are never
        // subset.
        std::set<QPDFObjGen> doubtful;
        for (auto& font : uses.doubtful)
            if (auto program = program_of(font); program.isStream())
                doubtful.insert(program.getObjGen());
        // Fonts sharing a program are subset together. The pointers into `uses.fonts` stay valid
        // because that vector is not resized after tracing.
        std::map<QPDFObjGen, std::pair<QPDFObjectHandle, std::vector<font_use*>>> programs;
        for (auto& use : uses.fonts) {
            auto program = program_of(use.font);
            if (program.isStream() && !doubtful.count(program.getObjGen())) {
                auto& entry = programs[program.getObjGen()];
                entry.first = program;
                entry.second.push_back(&use);
            }
        }
        for (auto& [og, entry] : programs) {
            // Each program has its own try, so one unreadable program does not stop the rest.
            try {
                if (subset_program(entry.first, entry.second))
                    ++replaced;
            } catch (const std::exception&) {
                // a program or map that cannot be read is kept as it is
            }
        }
    } catch (const std::exception&) {
        // a document whose pages cannot be walked keeps its fonts
    }
    return replaced;
}

} // namespace convertservice

// Compression subsets whole embedded fonts: a document drawing a few words with all of DejaVu Sans
// embedded, as a simple TrueType font (WinAnsi with a ligature from Differences) and as a Type0
// font under Identity-H, or with all of an OpenType (CFF) font, comes back with a far smaller
// program under a subset tag, drawn pixel for pixel the same by poppler and MuPDF and read as the
// same text by both. A font tagged as a subset that still holds every glyph is subset under its
// own tag, a true subset is left as it is, and fonts whose use cannot be followed keep their
// program.

#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <regex>

#include <gtest/gtest.h>

#include "convertservice/pdf_tools.h"
#include "documents.h"
#include "mupdf_session.h"
#include "support/temp_dir.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

const fs::path kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// OpenType with CFF outlines, whose glyph names are the CFF's.
const fs::path kOpenTypeFont = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";

// Glyph ids of DejaVu Sans for the characters, as its cmap gives them.
std::vector<int> glyphs_for(const std::u32string& text) {
    std::vector<int> glyphs;
    engines_test::mupdf_session s;
    s.run("reading the font", [&](fz_context* ctx) {
        fz_font* font = s.keep(fz_new_font_from_file(ctx, nullptr, kFont.c_str(), 0, 0));
        for (const char32_t c : text)
            glyphs.push_back(fz_encode_character(ctx, font, static_cast<int>(c)));
    });
    return glyphs;
}

std::string hex_codes(const std::vector<int>& glyphs) {
    std::string hex = "<";
    char part[8];
    for (const int g : glyphs) {
        std::snprintf(part, sizeof part, "%04X", g);
        hex += part;
    }
    return hex + ">";
}

QPDFObjectHandle font_program(QPDF& pdf, const fs::path& file = kFont) {
    auto program = QPDFObjectHandle::newStream(&pdf, read_bytes(file));
    if (file == kOpenTypeFont)
        program.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/OpenType"));
    else
        program.getDict().replaceKey(
            "/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(fs::file_size(file))));
    return program;
}

QPDFObjectHandle descriptor(QPDF& pdf, QPDFObjectHandle program, const std::string& name) {
    auto d = QPDFObjectHandle::parse("<< /Type /FontDescriptor /Flags 32 /FontBBox [-1021 -463 "
                                     "1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 "
                                     "/CapHeight 729 /StemV 80 >>");
    d.replaceKey("/FontName", QPDFObjectHandle::newName(name));
    const bool open_type = program.getDict().getKey("/Subtype").isName();
    d.replaceKey(open_type ? "/FontFile3" : "/FontFile2", program);
    return pdf.makeIndirectObject(d);
}

// WinAnsi, with code 1 the "fi" ligature; every width 600.
QPDFObjectHandle simple_font(QPDF& pdf, QPDFObjectHandle program, const std::string& name) {
    auto font = QPDFObjectHandle::parse("<< /Type /Font /FirstChar 0 "
                                        "/LastChar 255 /Encoding << /BaseEncoding "
                                        "/WinAnsiEncoding /Differences [1 /fi] >> >>");
    std::string widths = "[";
    for (int c = 0; c < 256; ++c)
        widths += " 600";
    font.replaceKey("/Widths", QPDFObjectHandle::parse(widths + "]"));
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    font.replaceKey("/Subtype",
                    QPDFObjectHandle::newName(
                        program.getDict().getKey("/Subtype").isName() ? "/Type1" : "/TrueType"));
    font.replaceKey("/FontDescriptor", descriptor(pdf, program, name));
    return pdf.makeIndirectObject(font);
}

// A ToUnicode map from each two-byte code to its character.
std::string to_unicode_map(const std::vector<int>& codes, const std::u32string& text) {
    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                      "/CMapName /Test def 1 begincodespacerange <0000> <FFFF> "
                      "endcodespacerange " +
                      std::to_string(codes.size()) + " beginbfchar\n";
    for (std::size_t i = 0; i < codes.size(); ++i)
        map += hex_codes({codes[i]}) + " " + hex_codes({static_cast<int>(text[i])}) + "\n";
    return map + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Identity-H over `program`, with a ToUnicode map of its own and a CIDToGIDMap stream when given.
QPDFObjectHandle cid_font(QPDF& pdf, QPDFObjectHandle program, const std::string& to_unicode,
                          QPDFObjectHandle cid_to_gid = QPDFObjectHandle::newNull()) {
    auto cid = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry "
        "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 /CIDToGIDMap /Identity >>");
    cid.replaceKey("/FontDescriptor", descriptor(pdf, program, "/DejaVuSans"));
    if (cid_to_gid.isStream())
        cid.replaceKey("/CIDToGIDMap", cid_to_gid);
    auto font = QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /BaseFont "
                                        "/DejaVuSans-Identity-H /Encoding /Identity-H >>");
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({pdf.makeIndirectObject(cid)}));
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, to_unicode));
    return pdf.makeIndirectObject(font);
}

// One page drawing `content` with `fonts` as /F1, /F2...
void write_page(QPDF& pdf, const fs::path& file, const std::string& content,
                const std::vector<QPDFObjectHandle>& fonts) {
    auto page = QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 420 200] /Resources << /Font << >> >> >>");
    for (std::size_t i = 0; i < fonts.size(); ++i)
        page.getKey("/Resources")
            .getKey("/Font")
            .replaceKey("/F" + std::to_string(i + 1), fonts[i]);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    QPDFWriter writer(pdf, file.c_str());
    writer.setStreamDataMode(qpdf_s_compress);
    writer.write();
}

const std::string kSimpleText = "BT /F1 20 Tf 20 150 Td (Subset \\001rst caf\\351) Tj ET\n";

struct embedded_font {
    std::string base_font;
    std::string font_name; // the descriptor's
    std::size_t program_size = 0;
    long long length1 = 0;
};

// The fonts of page 1, by resource name.
std::map<std::string, embedded_font> fonts_of(const fs::path& file) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    std::map<std::string, embedded_font> found;
    auto fonts = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getAttribute("/Resources", false);
    fonts = fonts.getKey("/Font");
    for (const auto& key : fonts.getKeys()) {
        auto font = fonts.getKey(key);
        auto owner = font;
        if (font.getKey("/Subtype").isNameAndEquals("/Type0"))
            owner = font.getKey("/DescendantFonts").getArrayItem(0);
        auto d = owner.getKey("/FontDescriptor");
        if (!d.isDictionary())
            continue;
        auto program = d.getKey("/FontFile2");
        if (program.isNull())
            program = d.getKey("/FontFile3");
        found[key] = {font.getKey("/BaseFont").getName(), d.getKey("/FontName").getName(),
                      program.getStreamData(qpdf_dl_generalized)->getSize(),
                      program.getDict().getKey("/Length1").isInteger()
                          ? program.getDict().getKey("/Length1").getIntValue()
                          : -1};
    }
    return found;
}

// Page 1 drawn by poppler and by MuPDF at 100 dpi, in grey.
std::pair<std::string, std::string> drawn(const fs::path& pdf) {
    const auto prefix = pdf.string() + ".poppler";
    const auto mupdf = pdf.string() + ".mupdf.pgm";
    EXPECT_EQ(run_tool("pdftoppm", {"-r", "100", "-gray", "-singlefile", pdf.string(), prefix}), 0);
    EXPECT_EQ(run_tool("mutool",
                       {"draw", "-q", "-r", "100", "-c", "gray", "-o", mupdf, pdf.string(), "1"}),
              0);
    return {read_bytes(prefix + ".pgm"), read_bytes(mupdf)};
}

std::string mupdf_text(const fs::path& pdf) {
    const auto out = pdf.string() + ".mupdf.txt";
    EXPECT_EQ(run_tool("mutool", {"draw", "-q", "-F", "txt", "-o", out, pdf.string(), "1"}), 0);
    return read_bytes(out);
}

// The output draws and reads as the input does.
void expect_same_page(const fs::path& input, const fs::path& output) {
    const auto before = drawn(input);
    const auto after = drawn(output);
    ASSERT_FALSE(before.first.empty());
    ASSERT_FALSE(before.second.empty());
    EXPECT_TRUE(before.first == after.first) << "poppler draws the page otherwise";
    EXPECT_TRUE(before.second == after.second) << "MuPDF draws the page otherwise";
    EXPECT_EQ(pdf_text(input), pdf_text(output));
    EXPECT_EQ(mupdf_text(input), mupdf_text(output));
}

const std::regex kTagged("/[A-Z]{6}\\+DejaVuSans.*");

// A simple TrueType font, and a Type1 font over an OpenType (CFF) program.
TEST(FontSubsets, AWholeSimpleFontShrinksToItsGlyphsUnderATagAndDrawsAndReadsTheSame) {
    for (const auto& file : {kFont, kOpenTypeFont}) {
        SCOPED_TRACE(file.filename().string());
        test_support::temp_dir dir;
        const auto input = dir.path() / "simple.pdf";
        const auto output = dir.path() / "small.pdf";
        const std::string name = "/" + file.stem().string();
        {
            QPDF pdf;
            pdf.emptyPDF();
            write_page(pdf, input, kSimpleText, {simple_font(pdf, font_program(pdf, file), name)});
        }

        ASSERT_EQ(convertservice::compress_pdf(input, {}, false, 75, output).value, 0);
        EXPECT_TRUE(qpdf_check(output));
        const auto font = fonts_of(output).at("/F1");
        EXPECT_LT(font.program_size, fs::file_size(file) / 5);
        if (file == kFont) {
            EXPECT_EQ(static_cast<std::size_t>(font.length1), font.program_size);
        }
        EXPECT_TRUE(std::regex_match(font.base_font, std::regex("/[A-Z]{6}\\+" + name.substr(1))))
            << font.base_font;
        EXPECT_EQ(font.font_name, font.base_font);
        EXPECT_LT(fs::file_size(output), fs::file_size(input) / 4);
        expect_same_page(input, output);
        EXPECT_NE(pdf_text(output).find("caf\xc3\xa9"), std::string::npos) << pdf_text(output);
    }
}

// CIDs as glyph ids, and CIDs 1, 2... through a CIDToGIDMap stream.
TEST(FontSubsets, ACidFontKeepsTheGlyphsItsCidsReach) {
    test_support::temp_dir dir;
    const auto input = dir.path() / "cid.pdf";
    const auto output = dir.path() / "small.pdf";
    {
        QPDF pdf;
        pdf.emptyPDF();
        const auto program = font_program(pdf);
        const std::u32string text = U"Glyph ids kept";
        const auto glyphs = glyphs_for(text);
        const std::u32string mapped = U"Mapped CIDs";
        const auto mapped_glyphs = glyphs_for(mapped);
        std::vector<int> cids;
        std::string gid_map(2 * (mapped.size() + 1), '\0');
        for (std::size_t i = 0; i < mapped.size(); ++i) {
            cids.push_back(static_cast<int>(i + 1));
            gid_map[2 * (i + 1)] = static_cast<char>(mapped_glyphs[i] >> 8);
            gid_map[2 * (i + 1) + 1] = static_cast<char>(mapped_glyphs[i] & 0xFF);
        }
        // The same program behind a simple font and a CID font: both uses are kept.
        write_page(pdf, input,
                   "BT /F1 20 Tf 20 150 Td " + hex_codes(glyphs) +
                       " Tj /F2 20 Tf 0 -40 Td (Also simple) Tj /F3 20 Tf 0 -40 Td " +
                       hex_codes(cids) + " Tj ET\n",
                   {cid_font(pdf, program, to_unicode_map(glyphs, text)),
                    simple_font(pdf, program, "/DejaVuSans"),
                    cid_font(pdf, program, to_unicode_map(cids, mapped),
                             QPDFObjectHandle::newStream(&pdf, gid_map))});
    }

    ASSERT_EQ(convertservice::compress_pdf(input, {}, false, 75, output).value, 0);
    EXPECT_TRUE(qpdf_check(output));
    const auto fonts = fonts_of(output);
    EXPECT_LT(fonts.at("/F1").program_size, fs::file_size(kFont) / 10);
    EXPECT_TRUE(std::regex_match(fonts.at("/F1").base_font, kTagged));
    EXPECT_TRUE(std::regex_match(fonts.at("/F1").font_name, kTagged));
    EXPECT_TRUE(std::regex_match(fonts.at("/F2").base_font, kTagged));
    EXPECT_TRUE(std::regex_match(fonts.at("/F3").base_font, kTagged));
    expect_same_page(input, output);
    EXPECT_NE(pdf_text(output).find("Glyph ids kept"), std::string::npos) << pdf_text(output);
    EXPECT_NE(pdf_text(output).find("Mapped CIDs"), std::string::npos) << pdf_text(output);
}

// Word processors tag fonts as subsets that still hold nearly every glyph: such a program is
// subset again under its own one tag; a second compression finds nothing more to take.
TEST(FontSubsets, ATaggedFontIsSubsetAgainOnlyWhileThatMakesItSmaller) {
    test_support::temp_dir dir;
    const auto input = dir.path() / "tagged.pdf";
    const auto once = dir.path() / "once.pdf";
    const auto twice = dir.path() / "twice.pdf";
    {
        QPDF pdf;
        pdf.emptyPDF();
        write_page(pdf, input, kSimpleText,
                   {simple_font(pdf, font_program(pdf), "/ABCDEF+DejaVuSans")});
    }
    ASSERT_EQ(convertservice::compress_pdf(input, {}, false, 75, once).value, 0);
    const auto first = fonts_of(once).at("/F1");
    EXPECT_LT(first.program_size, fs::file_size(kFont) / 10);
    EXPECT_EQ(first.base_font, "/ABCDEF+DejaVuSans");
    EXPECT_EQ(first.font_name, "/ABCDEF+DejaVuSans");
    expect_same_page(input, once);

    ASSERT_EQ(convertservice::compress_pdf(once, {}, false, 75, twice).value, 0);
    const auto second = fonts_of(twice).at("/F1");
    EXPECT_EQ(second.program_size, first.program_size);
    EXPECT_EQ(second.base_font, first.base_font);
    expect_same_page(input, twice);
}

// Fonts that keep their whole program: in a form field's default resources
// (a reader typing into the field needs every glyph), drawn by a Type 3 glyph, drawn by a form
// that is only a soft mask (not followed).
TEST(FontSubsets, FontsWhoseUseCannotBeFollowedKeepTheirProgram) {
    struct case_t {
        const char* name;
        std::function<void(QPDF&, QPDFObjectHandle font)> place; // besides the page's use
        const char* base_font;
    };
    const std::vector<case_t> cases{
        {"form field resources",
         [](QPDF& pdf, QPDFObjectHandle font) {
             auto form = QPDFObjectHandle::parse("<< /Fields [] /DA (/F1 0 Tf 0 g) >>");
             form.replaceKey("/DR", QPDFObjectHandle::parse("<< /Font << >> >>"));
             form.getKey("/DR").getKey("/Font").replaceKey("/F1", font);
             pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(form));
         },
         "/DejaVuSans"},
        {"Type 3 glyph",
         [](QPDF& pdf, QPDFObjectHandle font) {
             auto glyph = QPDFObjectHandle::newStream(&pdf, "0 0 d0 BT /F1 1 Tf (x) Tj ET");
             auto t3 = QPDFObjectHandle::parse(
                 "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
                 "/CharProcs << >> /Encoding << /Differences [65 /a] >> /FirstChar 65 "
                 "/LastChar 65 /Widths [1] /Resources << /Font << >> >> >>");
             t3.getKey("/CharProcs").replaceKey("/a", glyph);
             t3.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
             auto page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
             page.getAttribute("/Resources", false)
                 .getKey("/Font")
                 .replaceKey("/T3", pdf.makeIndirectObject(t3));
             page.addPageContents(QPDFObjectHandle::newStream(&pdf, "BT /T3 10 Tf (A) Tj ET"),
                                  false);
         },
         "/DejaVuSans"},
        {"soft mask group",
         [](QPDF& pdf, QPDFObjectHandle font) {
             auto group = QPDFObjectHandle::newStream(&pdf, "BT /F1 30 Tf (Z) Tj ET");
             group.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
             group.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 420 200]"));
             group.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< /Font << >> >>"));
             group.getDict().getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
             auto state = QPDFObjectHandle::parse("<< /SMask << /S /Luminosity >> >>");
             state.getKey("/SMask").replaceKey("/G", group);
             auto page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
             page.getAttribute("/Resources", false)
                 .replaceKey("/ExtGState", QPDFObjectHandle::parse("<< >>"));
             page.getAttribute("/Resources", false).getKey("/ExtGState").replaceKey("/G1", state);
             page.addPageContents(QPDFObjectHandle::newStream(&pdf, "/G1 gs"), true);
         },
         "/DejaVuSans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::temp_dir dir;
        const auto input = dir.path() / "kept.pdf";
        const auto output = dir.path() / "out.pdf";
        {
            QPDF pdf;
            pdf.emptyPDF();
            auto font = simple_font(pdf, font_program(pdf), c.base_font);
            write_page(pdf, dir.path() / "plain.pdf", kSimpleText, {font});
            c.place(pdf, font);
            QPDFWriter writer(pdf, input.c_str());
            writer.setStreamDataMode(qpdf_s_compress);
            writer.write();
        }
        ASSERT_EQ(convertservice::compress_pdf(input, {}, false, 75, output).value, 0);
        const auto font = fonts_of(output).at("/F1");
        EXPECT_EQ(font.program_size, fs::file_size(kFont));
        EXPECT_EQ(font.base_font, c.base_font);
    }
}

} // namespace
} // namespace convertservice_test

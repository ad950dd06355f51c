// The reading layer on fixtures that show real documents' troubles: ligature glyphs known only by
// their names, labels turned up the margin set without space glyphs, and form fields whose text
// lives in their widgets.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf2office/glyph_names.h"
#include "pdf2office/pdf2office.h"
#include "pdf2office/pdf_reader.h"
#include "pdf_writer.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace {

using pdf2office::office_format;

std::string stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A Type 3 font whose codes 1, 2, ... draw a bar each, named by /Differences and with no
// /ToUnicode: the names are all a reader has. Its objects start at object `first`; the font
// dictionary is object `first`.
std::vector<std::string> type3_font(int first, const std::vector<std::string>& names) {
    std::string differences = "[1";
    std::string procs;
    std::string widths;
    for (size_t i = 0; i < names.size(); ++i) {
        differences += " /" + names[i];
        procs += " /" + names[i] + " " + std::to_string(first + 2 + static_cast<int>(i)) + " 0 R";
        widths += " 500";
    }
    std::vector<std::string> objects{
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 600] /FontMatrix [0.001 0 0 0.001 0 "
        "0] /CharProcs " +
            std::to_string(first + 1) + " 0 R /Encoding << /Type /Encoding /Differences " +
            differences + "] >> /FirstChar 1 /LastChar " + std::to_string(names.size()) +
            " /Widths [" + widths + "] >>",
        "<<" + procs + " >>"};
    for (size_t i = 0; i < names.size(); ++i)
        objects.push_back(stream("", "500 0 0 0 450 600 d1 40 0 380 600 re f"));
    return objects;
}

// A hex string of the codes of the glyph names, as the Type 3 font above numbers them.
std::string codes(const std::vector<std::string>& font, const std::vector<std::string>& glyphs) {
    std::string hex = "<";
    for (const auto& g : glyphs) {
        const auto at = std::find(font.begin(), font.end(), g) - font.begin() + 1;
        char two[3];
        std::snprintf(two, sizeof two, "%02x", static_cast<int>(at));
        hex += two;
    }
    return hex + ">";
}

std::vector<std::string> page_lines(const std::filesystem::path& pdf) {
    pdf2office::pdf_reader reader;
    EXPECT_EQ(reader.open(pdf), pdf2office::open_result::ok);
    pdf2office::raw_page page;
    EXPECT_TRUE(reader.read_page(0, {}, page));
    std::vector<std::string> lines;
    for (const auto& line : page.lines)
        lines.push_back(line.text());
    return lines;
}

class Reading : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto file = dir_.path() / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    std::string converted(const std::filesystem::path& pdf, office_format format, bool easy,
                          const std::string& member) {
        const auto out = dir_.path() / ("out" + std::to_string(++outputs_) +
                                        (format == office_format::pptx   ? ".pptx"
                                         : format == office_format::xlsx ? ".xlsx"
                                                                         : ".docx"));
        std::string message;
        EXPECT_EQ(pdf2office::convert_pdf_to_office(pdf, out, format, easy, {}, message),
                  pdf2office::kConverted)
            << message;
        return pdf2office_test::zip_member(out, member);
    }

    test_support::temp_dir dir_;
    int outputs_ = 0;
};

TEST(GlyphNames, LigaturesAndMarksByName) {
    struct row {
        const char* name;
        std::vector<int> letters;
    };
    const row ligatures[] = {
        {"fi", {'f', 'i'}},
        {"ffl", {'f', 'f', 'l'}},
        {"f_i", {'f', 'i'}},
        {"f_f_i", {'f', 'f', 'i'}},
        {"f_l.alt", {'f', 'l'}},
        {"T_h", {'T', 'h'}},
        {"uniFB03", {'f', 'f', 'i'}},
        {"uni00660069", {'f', 'i'}},
        {"f_ffi", {'f', 'f', 'f', 'i'}},
        {"f", {}},       // one letter is no ligature
        {"f.sc", {}},    // nor is a variant of one
        {"f_g123", {}},  // a part that is no glyph name
        {"f__i", {}},    // an empty part
        {".notdef", {}}, //
    };
    for (const auto& r : ligatures) {
        SCOPED_TRACE(r.name);
        const auto got = pdf2office::ligature_letters(r.name);
        EXPECT_EQ(std::vector<int>(got.letters.begin(), got.letters.begin() + got.count),
                  r.letters);
    }
    EXPECT_EQ(pdf2office::name_letters("eacute").count, 1);
    EXPECT_EQ(pdf2office::name_letters("eacute").letters[0], 0xE9);
    EXPECT_EQ(pdf2office::name_letters("g123").count, 0);
    EXPECT_EQ(pdf2office::dingbat_mark("a20"), 0x2714);
    EXPECT_EQ(pdf2office::dingbat_mark("a71"), 0x25CF);
    EXPECT_EQ(pdf2office::dingbat_mark("a1"), 0);
}

// Words with ligatures in every naming: the standard names MuPDF knows, and Adobe's underscore
// names, which MuPDF reads as their first letter ("fire" came out as "fre").
TEST_F(Reading, LigatureGlyphsKnownOnlyByNameGiveTheirLetters) {
    const std::vector<std::string> glyphs{"f",  "i",   "r",   "e",   "n",   "y",     "d",    "t",
                                          "fi", "ffi", "f_i", "f_l", "f_f", "f_f_i", "f_f_l"};
    const std::vector<std::string> words[] = {
        {"fi", "r", "e"},
        {"f_i", "r", "e"},
        {"i", "d", "e", "n", "t", "i", "f_i", "e", "r"},
        {"f_l", "y"},
        {"f_f_i", "n", "e", "d"},
        {"f_f_l", "y"},
        {"f_f", "i", "n", "e"},
        {"ffi", "n", "e"},
    };
    const std::vector<std::string> expected{"fire",   "fire", "identifier", "fly",
                                            "ffined", "ffly", "ffine",      "ffine"};
    std::string content = "BT /T3 12 Tf 72 760 Td";
    for (const auto& w : words)
        content += " " + codes(glyphs, w) + " Tj 0 -20 Td";
    content += " ET";
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /T3 5 0 R "
        ">> >> /Contents 4 0 R >>",
        stream("", content)};
    for (auto& o : type3_font(5, glyphs))
        objects.push_back(std::move(o));
    const auto pdf = write("ligatures.pdf", test_support::pdf_from_objects(objects));

    EXPECT_EQ(page_lines(pdf), expected);
    // Every output reads the same lines.
    for (const auto& [format, member] : {std::pair{office_format::docx, "word/document.xml"},
                                         std::pair{office_format::pptx, "ppt/slides/slide1.xml"},
                                         std::pair{office_format::xlsx, "xl/sharedStrings.xml"}}) {
        const auto xml = converted(pdf, format, true, member);
        for (const char* word : {"fire", "identifier", "ffined", "ffly"})
            EXPECT_NE(xml.find(word), std::string::npos) << member << ": " << word;
        EXPECT_EQ(xml.find("idenfier"), std::string::npos) << member;
    }
}

// A label turned up or down the margin, set as TeX sets words: no space glyph, a kerned gap.
TEST_F(Reading, TurnedLabelsKeepTheirWordSpaces) {
    engines_test::page_content page;
    page.text(72, 60, 12, "Level heading")
        .raw("BT /F1 12 Tf 0 1 -1 0 60 300 Tm [(BACK) -350 (FLAP)] TJ ET")
        .raw("BT /F1 10 Tf 0 -1 1 0 500 700 Tm (FRONT) Tj 38 0 Td (COVER) Tj ET")
        .raw("BT /F1 10 Tf 0.866 0.5 -0.5 0.866 300 500 Tm [(At) -300 (an) -300 (angle)] TJ ET");
    const auto pdf = dir_.path() / "turned.pdf";
    engines_test::write_pdf(pdf, {page});
    auto lines = page_lines(pdf);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"At an angle", "BACK FLAP", "FRONT COVER",
                                               "Level heading"}));
    EXPECT_NE(converted(pdf, office_format::docx, false, "word/document.xml").find("BACK FLAP"),
              std::string::npos);
    EXPECT_NE(converted(pdf, office_format::pptx, false, "ppt/slides/slide1.xml").find("BACK FLAP"),
              std::string::npos);
}

// Word spaces set as TeX sets them, by gaps and no space glyph: a tight line's narrow space and
// a contents entry whose dot leader is wider spaced than its words, and a heading number that
// overfills its box.
TEST_F(Reading, WordSpacesOnTightLinesAndBesideLeaders) {
    engines_test::page_content page;
    page.raw("BT /F1 10 Tf 72 700 Td [(For) -250 (users) -250 (of) -250 (the) -150 (Live) -250 "
             "(and) -250 (MiK) 30 (TeX)] TJ ET")
        .raw("BT /F1 10 Tf 72 650 Td [(Our) -330 (hopes) -200 (.) -400 (.) -400 (.) -400 (.) -400 "
             "(.) -400 (.) -400 (.) -400 (.) -400 (.) -400 (.) -400 (.)] TJ ET")
        .raw("BT /F1 10 Tf 72 600 Td [(11.1.34) -140 (subfigure)] TJ ET");
    const auto pdf = dir_.path() / "tight.pdf";
    engines_test::write_pdf(pdf, {page});
    EXPECT_EQ(page_lines(pdf),
              (std::vector<std::string>{"For users of the Live and MiKTeX", "Our hopes ...........",
                                        "11.1.34 subfigure"}));
}

// Chinese text with Latin words set apart from its characters by a glue narrower than a word
// space: the glue does not count as the line's word space, so the thin kern inside the LaTeX2e
// logo stays inside its word while a real space between Latin words stays a space.
TEST_F(Reading, CjkGlueIsNoWordSpace) {
    engines_test::page_content page;
    const double top = 100, em = 10, glue = 0.25 * em;
    double x = 72;
    const auto latin = [&](const std::string& text, double width, double after) {
        page.text(x, top, em, text);
        x += width + after;
    };
    const auto cjk = [&](const std::u16string& text, double after) {
        page.cjk(x, top, em, text);
        x += (em * static_cast<double>(text.size())) + after;
    };
    // Helvetica's widths: "LaTeX" 2.946 em, "2e" 1.112, "NFSS" 2.667, "TeX" 1.834.
    cjk(u"\u4e2d\u6587", glue);
    latin("LaTeX", 29.46, 0.15 * em);
    latin("2e", 11.12, glue);
    cjk(u"\u7684", glue);
    latin("NFSS", 26.67, glue);
    cjk(u"\u548c", glue);
    latin("TeX", 18.34, 0.33 * em);
    latin("2.09", 0, 0);
    const auto pdf = dir_.path() / "glue.pdf";
    engines_test::write_pdf(pdf, {page});
    EXPECT_EQ(page_lines(pdf), (std::vector<std::string>{"\u4e2d\u6587 LaTeX2e \u7684 NFSS "
                                                         "\u548c TeX 2.09"}));
}

// A form: a text field with a value, a push button with a caption and a ticked check box, once
// with appearance streams and once asking the reader to make them (/NeedAppearances).
TEST_F(Reading, FormFieldValuesAndCaptionsAreText) {
    for (const bool appearances : {true, false}) {
        SCOPED_TRACE(appearances ? "with appearances" : "needs appearances");
        const std::string field_ap = appearances ? " /AP << /N 8 0 R >>" : "";
        const std::string button_ap = appearances ? " /AP << /N 10 0 R >>" : "";
        const std::vector<std::string> objects{
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 9 0 R] /DA (/Helv 12 "
            "Tf 0 g) /DR << /Font << /Helv 7 0 R >> >>" +
                std::string(appearances ? "" : " /NeedAppearances true") + " >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /Helv 7 "
            "0 R >> >> /Contents 4 0 R /Annots [5 0 R 6 0 R 9 0 R] >>",
            stream("", "BT /Helv 12 Tf 72 700 Td (Name:) Tj ET"),
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Jane Doe) /DA (/Helv 12 Tf 0 "
            "g) /F 4 /Rect [120 695 300 715] /P 3 0 R" +
                field_ap + " >>",
            "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (go) /MK << /CA (Submit) /BG "
            "[0.8] >> /DA (/Helv 12 Tf 0 g) /F 4 /Rect [72 600 172 624] /P 3 0 R" +
                button_ap + " >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            stream("/Type /XObject /Subtype /Form /BBox [0 0 180 20] /Resources << /Font << /Helv "
                   "7 0 R >> >>",
                   "/Tx BMC BT /Helv 12 Tf 2 5 Td (Jane Doe) Tj ET EMC"),
            "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /MK << /CA (4) "
            ">> /DA (/ZaDb 12 Tf 0 g) /F 4 /Rect [72 650 86 664] /P 3 0 R >>",
            stream("/Type /XObject /Subtype /Form /BBox [0 0 100 24] /Resources << /Font << /Helv "
                   "7 0 R >> >>",
                   "0.8 g 0 0 100 24 re f BT 0 g /Helv 12 Tf 20 7 Td (Submit) Tj ET"),
        };
        const auto pdf = write("form.pdf", test_support::pdf_from_objects(objects));
        auto lines = page_lines(pdf);
        std::sort(lines.begin(), lines.end());
        // The check box draws ZapfDingbats' check mark (a19 or a20, by who made the appearance).
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "Jane Doe");
        EXPECT_EQ(lines[1], "Name:");
        EXPECT_EQ(lines[2], "Submit");
        EXPECT_TRUE(lines[3] == "\u2713" || lines[3] == "\u2714") << lines[3];
        const auto document = converted(pdf, office_format::docx, true, "word/document.xml");
        EXPECT_NE(document.find("Jane Doe"), std::string::npos);
        EXPECT_NE(document.find("Submit"), std::string::npos);
    }
}

} // namespace

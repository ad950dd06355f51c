// Keep-layout lines in fonts the machine lacks: measured in the font standing in for them, and
// condensed so that the word processor keeps each on one line.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "pdf2office/pdf2office.h"
#include "pdf2office/text_fitting.h"
#include "sample_pdf.h"
#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace {

using pdf2office::run;

// A family no machine has: fontconfig stands another one in for it.
constexpr const char* kMissingFont = "KalporaNarrowTitle";

// Every run uses the family no machine has, so each width comes from the font fontconfig
// substitutes for it; bold defaults to false.
run missing_font_run(const std::string& text, double size, bool bold = false) {
    run r;
    r.text = text;
    r.font = kMissingFont;
    r.size = size;
    r.bold = bold;
    return r;
}

// The first measure doubles as a probe: no width means no font at all, and the test skips rather
// than fails.
TEST(TextMeasure, MeasuresInTheSubstituteByItsAdvanceWidths) {
    pdf2office::text_measure measure;
    const auto narrow = measure.width(missing_font_run("iiiiiiii", 10));
    if (!narrow)
        GTEST_SKIP() << "fontconfig finds no font on this machine";
    const auto wide = measure.width(missing_font_run("WWWWWWWW", 10));
    const auto bold = measure.width(missing_font_run("WWWWWWWW", 10, true));
    const auto larger = measure.width(missing_font_run("WWWWWWWW", 20));
    ASSERT_TRUE(wide && bold && larger);
    EXPECT_GT(*narrow, 0);
    EXPECT_GT(*wide, *narrow * 2);
    EXPECT_GE(*bold, *wide);
    // Advance widths scale linearly with size, so doubling the size to 20 must double the width
    // within 0.01.
    EXPECT_NEAR(*larger, *wide * 2, 0.01);
    // value_or(-1) turns a failed measure into -1, so this requires an empty run to measure as
    // exactly zero rather than fail.
    EXPECT_EQ(measure.width(missing_font_run("", 10)).value_or(-1), 0);
}

// The fitted line is no wider than the room, with the mildest means that get it there.
TEST(TextFitting, CondensesSpacingThenGlyphWidthsThenSize) {
    pdf2office::text_measure measure;
    const std::vector<run> runs = {missing_font_run("Publication quality ", 17),
                                   missing_font_run("tables", 17, true)};
    // natural is the full-size width of both runs together; each case's room is a share of it.
    double natural = 0;
    for (const auto& r : runs) {
        const auto w = measure.width(r);
        if (!w)
            GTEST_SKIP() << "fontconfig finds no font on this machine";
        natural += *w;
    }
    // Letter spacing is added once per character: "Publication quality " has 20 and "tables" 6, so
    // 26.
    const double chars = 26;
    struct fit_case {
        double room_share;
        bool spacing, scale, smaller;
    };
    // A room of 1.2 or 1.005 times natural needs nothing; 0.98 is met by negative spacing alone;
    // 0.8 also needs glyph scaling below 100; 0.3 needs a smaller size as well.
    for (const auto& c : {fit_case{1.2, false, false, false}, fit_case{1.005, false, false, false},
                          fit_case{0.98, true, false, false}, fit_case{0.8, true, true, false},
                          fit_case{0.3, true, true, true}}) {
        SCOPED_TRACE(c.room_share);
        const double room = natural * c.room_share;
        const auto fit = pdf2office::fit_line(runs, room, measure);
        EXPECT_EQ(fit.spacing < 0, c.spacing);
        EXPECT_EQ(fit.scale < 100, c.scale);
        EXPECT_EQ(fit.size_factor < 1, c.smaller);
        // Spacing may go no lower than 5% of the 17-point size plus a 0.05 tolerance, -0.9 pt, and
        // glyph scale no lower than 50.
        EXPECT_GE(fit.spacing, -0.05 * 17 - 0.05);
        EXPECT_GE(fit.scale, 50);
        if (!fit.fitted()) {
            EXPECT_EQ(pdf2office::fit_properties(fit), "");
            continue;
        }
        double fitted = 0;
        for (const auto& r : pdf2office::fitted_runs(runs, fit))
            fitted += measure.width(r).value_or(0);
        // The condensed width, scaled glyphs plus 26 spacings, must fit the room within 0.01 and
        // still exceed 90% of it, so a line is not squeezed more than needed.
        EXPECT_LE(fitted * fit.scale / 100 + chars * fit.spacing, room + 0.01);
        EXPECT_GT(fitted * fit.scale / 100 + chars * fit.spacing, room * 0.9);
        const auto xml = pdf2office::fit_properties(fit);
        EXPECT_NE(xml.find("<w:spacing w:val=\"-"), std::string::npos) << xml;
        // A w:w element is written exactly when the glyph scale is below 100.
        EXPECT_EQ(xml.find("<w:w ") != std::string::npos, c.scale) << xml;
    }
}

TEST(TextFitting, LeavesLinesItCannotMeasure) {
    pdf2office::text_measure measure;
    // With no runs, or with zero room, fit_line leaves the line unfitted.
    EXPECT_FALSE(pdf2office::fit_line({}, 100, measure).fitted());
    EXPECT_FALSE(pdf2office::fit_line({missing_font_run("Title", 20)}, 0, measure).fitted());
}

// A page whose title is set in a narrow font that is not installed (its widths are in the PDF,
// 0.38 em each), over a line of body text in Helvetica.
std::string narrow_title_pdf(const std::string& title) {
    // One width of 380 for each code 32 to 126 matches FirstChar and LastChar; at 24 points each
    // glyph is 9.12 pt wide, so the 51-character title takes 465.1 pt from x 72.
    std::string widths;
    for (int c = 32; c <= 126; ++c)
        widths += " 380";
    // The title goes unescaped into a PDF literal string, so it must not contain parentheses or
    // backslashes.
    const std::string content = "BT /T 24 Tf 72 760 Td (" + title +
                                ") Tj ET BT /B 10 Tf 72 720 Td (A line of body text in a font "
                                "the machine has.) Tj ET";
    // The references assume objects numbered from 1 in list order: catalog, pages, page, content,
    // title font, its descriptor, Helvetica.
    return test_support::pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << "
        "/Font << /T 5 0 R /B 7 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + kMissingFont +
            " /FirstChar 32 /LastChar 126 /Widths [" + widths +
            "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
        std::string("<< /Type /FontDescriptor /FontName /") + kMissingFont +
            " /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 "
            "/CapHeight 700 /StemV 80 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

bool have_program(const char* name) {
    // command -v exits 0 only when the shell finds the name.
    return test_support::run_program({"sh", "-c", std::string("command -v ") + name}) == 0;
}

// The tops of the words of the PDF's first page, by word, as pdftotext reads them.
std::vector<std::pair<std::string, double>> word_tops(const std::filesystem::path& pdf,
                                                      const std::filesystem::path& scratch) {
    const auto xml = scratch / "words.html";
    EXPECT_EQ(test_support::run_program(
                  {"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.string(), xml.string()}),
              0);
    std::ifstream in(xml);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<std::string, double>> words;
    // The pattern reads yMin only when it follows xMin, and takes the word's text up to the next
    // tag.
    const std::regex word("<word xMin=\"[^\"]*\" yMin=\"([^\"]*)\"[^>]*>([^<]*)</word>");
    for (std::sregex_iterator w(text.begin(), text.end(), word), end; w != end; ++w)
        words.emplace_back((*w)[2], std::stod((*w)[1]));
    return words;
}

TEST(KeepLayoutWord, TitleInAMissingFontStaysOnOneLineWhenTheOfficeRendersIt) {
    if (!have_program("soffice") || !have_program("pdftotext"))
        GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    test_support::temp_dir dir;
    const std::string title = "Publication quality tables for every kind of report";
    const auto pdf = dir.write("title.pdf", narrow_title_pdf(title));
    const auto docx = dir.path() / "title.docx";
    std::string message;
    ASSERT_EQ(pdf2office::convert_pdf_to_office(pdf, docx, pdf2office::office_format::docx, false,
                                                {}, message),
              pdf2office::kConverted)
        << message;
    const auto document = pdf2office_test::zip_member(docx, "word/document.xml");
    // Exactly one w:w element means the title alone is condensed and the Helvetica body line is
    // not.
    EXPECT_EQ(pdf2office_test::count_of(document, "<w:w w:val="), 1u) << "the title only";

    // The office in a profile of its own, so that a running one is neither used nor disturbed;
    // `timeout` bounds the wait.
    const std::string profile = "-env:UserInstallation=file://" + (dir.path() / "profile").string();
    // timeout ends soffice after 180 seconds with a non-zero exit, which fails the assertion.
    ASSERT_EQ(test_support::run_program({"timeout", "180", "soffice", profile, "--headless",
                                         "--convert-to", "pdf", "--outdir", dir.path().string(),
                                         docx.string()}),
              0)
        << "soffice failed or took over 3 minutes";
    // soffice writes title.pdf into the same directory and so replaces the source PDF; the words
    // read are those of the office's rendering.
    const auto words = word_tops(dir.path() / "title.pdf", dir.path());
    // "of" is in both lines.
    const std::set<std::string> title_words = {"Publication", "quality", "tables", "for",
                                               "every",       "kind",    "report"};
    std::set<long> title_tops, body_tops;
    size_t found = 0;
    // Rounded tops group words by line: title words must share one top, and every other word
    // except "of" must share another.
    for (const auto& [text, top] : words) {
        if (title_words.count(text)) {
            ++found;
            title_tops.insert(std::lround(top));
        } else if (text != "of") {
            body_tops.insert(std::lround(top));
        }
    }
    EXPECT_EQ(found, title_words.size());
    EXPECT_EQ(title_tops.size(), 1u) << "the title wrapped";
    EXPECT_EQ(body_tops.size(), 1u) << "the body line wrapped";
}

} // namespace

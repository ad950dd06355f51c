/*
 * Checks the office-to-PDF engine in two layers: its pure helpers (the JSON filter options for a
 * page range or one page per sheet, and file URL escaping), and the built program run on real
 * files. The fixture writes three flat OpenDocument files into a temporary folder, and a test can
 * add a minimal Word package built with libzip. Each case runs the program with a kind, an input,
 * an output, a first and last page and an optional per-sheet flag, then counts the pages of the
 * result. It also checks that every failure has its own exit code and leaves no output file.
 */
#include <cstdlib>
#include <stdexcept>
#include <zip.h>

#include <gtest/gtest.h>

#include "com2pdf/export_options.h"
#include "common/office_setup.h"
#include "folder_names.h"
#include "pdf_rendering.h"
#include "program_test.h"
#include "support/temp_dir.h"

namespace {

// A first page of 0 means no range, and no range with no per-sheet flag gives an empty string. A
// range is written as "first-last" even when both ends match, and the per-sheet option comes after
// the range when both are set.
TEST(ExportOptions, PageRangeAndOnePagePerSheet) {
    struct {
        int first, last;
        bool per_sheet;
        std::string expected;
    } const cases[] = {
        {0, 0, false, ""},
        {2, 4, false, R"({"PageRange":{"type":"string","value":"2-4"}})"},
        {3, 3, false, R"({"PageRange":{"type":"string","value":"3-3"}})"},
        {0, 0, true, R"({"SinglePageSheets":{"type":"boolean","value":"true"}})"},
        {1, 2, true,
         R"({"PageRange":{"type":"string","value":"1-2"},"SinglePageSheets":{"type":"boolean","value":"true"}})"},
    };
    // The range is streamed into the failure message so the failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(com2pdf::pdf_filter_options(c.first, c.last, c.per_sheet), c.expected)
            << c.first << "-" << c.last;
}

TEST(ExportOptions, FileUrlsEscapeEverythingButPlainCharacters) {
    // A space, '#' and '%' are escaped like the non-ASCII bytes of the name, so a '#' cannot start
    // a fragment and a '%' cannot start a false escape.
    EXPECT_EQ(engine::file_url("/tmp/a b/报告#1%.docx"),
              "file:///tmp/a%20b/%E6%8A%A5%E5%91%8A%231%25.docx");
}

// Three paragraphs where the second and third use style P1, which breaks before a page, so the
// document has three pages and the range 2-3 gives two.
const char* kText = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>
<office:body><office:text><text:p>PAGE ONE</text:p><text:p text:style-name="P1">PAGE TWO</text:p><text:p text:style-name="P1">PAGE THREE</text:p></office:text></office:body></office:document>
)";

// A first sheet that takes several pages and a second of one cell.
const char* kSheets = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="One"><table:table-row table:number-rows-repeated="150"><table:table-cell><text:p>row</text:p></table:table-cell></table:table-row></table:table>
<table:table table:name="Two"><table:table-row><table:table-cell><text:p>two</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
)";

// Two draw:page elements, so the PDF has two pages.
const char* kSlides = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:body><office:presentation>
<draw:page draw:name="s1"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>Slide one</text:p></draw:text-box></draw:frame></draw:page>
<draw:page draw:name="s2"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>Slide two</text:p></draw:text-box></draw:frame></draw:page>
</office:presentation></office:body></office:document>
)";

// A Word package of its minimal parts: content types, the package relation and a document of
// paragraphs, each after the first on a new page.
void write_docx(const std::filesystem::path& file, const std::vector<std::string>& pages) {
    // Each string becomes a paragraph, and every one after the first starts with a page-break run,
    // so n strings give n pages: four strings have three breaks and four pages.
    std::string body;
    for (size_t i = 0; i < pages.size(); ++i) {
        body += "<w:p>";
        if (i > 0)
            body += "<w:r><w:br w:type=\"page\"/></w:r>";
        body += "<w:r><w:t>" + pages[i] + "</w:t></w:r></w:p>";
    }
    // Only the content types, the package relation to the main document and the document itself;
    // sectPr is left empty.
    const std::pair<const char*, std::string> parts[] = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
        {"word/document.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
             body + "<w:sectPr/></w:body></w:document>"},
    };
    int error = 0;
    // ZIP_TRUNCATE replaces any file already at the path.
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("cannot create " + file.string());
    for (const auto& [name, text] : parts) {
        // A last argument of 0 tells libzip not to free the buffer, because the strings belong to
        // `parts`, which lives until after zip_close.
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        if (source == nullptr || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            // When zip_file_add fails the source still belongs to the caller, so it is freed here
            // before the archive is dropped unwritten.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + std::string(name));
        }
    }
    if (zip_close(archive) != 0) { // the buffers are read here: they must still be alive
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(archive);
        throw std::runtime_error("cannot write " + file.string());
    }
}

class Com2PdfProgram : public engines_test::program_test {
protected:
    // ENGINE_PATH is the built program that run() starts.
    Com2PdfProgram() : program_test(ENGINE_PATH) {}
    // The text document's name has a space and non-ASCII characters, so its path must survive
    // argument passing and URL building.
    void SetUp() override {
        // The office's profiles go to the test's own cache folder.
        ::setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
        dir.write("报告 一.fodt", kText);
        dir.write("sheets.fods", kSheets);
        dir.write("slides.fodp", kSlides);
    }
    // Both variables are cleared so that no later test in the process inherits this test's cache
    // folder or its wrong office program.
    void TearDown() override {
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("KALPORA_LIBREOFFICE_PROGRAM");
    }
    // Counts the pages of a file in the test folder.
    int pages(const std::string& name) const {
        return engines_test::count_pages(dir.path() / name);
    }
};

// Kind 0 is a text document, 1 a workbook and 2 a presentation. A page count of 0 stands for "more
// than two", for the 150-row sheet that flows over several pages; one page per sheet gives exactly
// two, one for each sheet.
TEST_F(Com2PdfProgram, ConvertsDocumentsWorkbooksAndPresentations) {
    struct {
        std::vector<std::string> arguments;
        int pages;
    } const cases[] = {
        {{"0", path("报告 一.fodt"), path("whole.pdf"), "0", "0"}, 3},
        {{"0", path("报告 一.fodt"), path("range.pdf"), "2", "3"}, 2},
        {{"1", path("sheets.fods"), path("per sheet.pdf"), "0", "0", "1"}, 2},
        {{"1", path("sheets.fods"), path("flowing.pdf"), "0", "0", "0"}, 0}, // more than 2
        {{"2", path("slides.fodp"), path("slides.pdf"), "0", "0"}, 2},
    };
    for (const auto& c : cases) {
        // Element 2 is the output path, so the failure message names the file.
        ASSERT_EQ(run(c.arguments), 0) << c.arguments[2];
        const auto name = std::filesystem::path(c.arguments[2]).filename().string();
        if (c.pages > 0)
            EXPECT_EQ(pages(name), c.pages) << name;
        else
            EXPECT_GT(pages(name), 2) << name;
    }
}

// The same range rule is checked on a real Word package, not only on a flat OpenDocument file.
TEST_F(Com2PdfProgram, ConvertsAPageRangeOfAWordFile) {
    write_docx(dir.path() / "报告 二.docx",
               {"FIRST PAGE", "SECOND PAGE", "THIRD PAGE", "FOURTH PAGE"});
    ASSERT_EQ(run({"0", path("报告 二.docx"), path("all.pdf"), "0", "0"}), 0);
    EXPECT_EQ(pages("all.pdf"), 4);
    ASSERT_EQ(run({"0", path("报告 二.docx"), path("middle.pdf"), "2", "3"}), 0);
    EXPECT_EQ(pages("middle.pdf"), 2);
    // The right pages, not just as many: poppler's text dump of the range.
    ASSERT_EQ(
        engines_test::run_engine("/usr/bin/pdftotext", {path("middle.pdf"), path("middle.txt")}),
        0);
    // The text dump must hold the second and third pages and neither end page, so the range is
    // 1-based and includes both ends.
    const auto text = test_support::read_file(dir.path() / "middle.txt");
    EXPECT_NE(text.find("SECOND PAGE"), std::string::npos) << text;
    EXPECT_NE(text.find("THIRD PAGE"), std::string::npos) << text;
    EXPECT_EQ(text.find("FIRST PAGE"), std::string::npos) << text;
    EXPECT_EQ(text.find("FOURTH PAGE"), std::string::npos) << text;
}

TEST_F(Com2PdfProgram, FailuresHaveTheirExitCodesAndLeaveNoOutput) {
    // Exit code 1 is bad arguments (too few, an unknown kind, a page that is not a number), 2 a
    // missing input, 4 a range past the end (5-9 of a three-page document), and 3 below is the
    // office program that cannot be found.
    expect_exit_codes({
        {"too few arguments", {"0", path("报告 一.fodt"), path("o.pdf"), "0"}, 1},
        {"unknown kind", {"3", path("报告 一.fodt"), path("o.pdf"), "0", "0"}, 1},
        {"page not a number", {"0", path("报告 一.fodt"), path("o.pdf"), "a", "0"}, 1},
        {"missing document", {"0", path("none.docx"), path("o.pdf"), "0", "0"}, 2},
        {"range past the end", {"0", path("报告 一.fodt"), path("o.pdf"), "5", "9"}, 4},
    });
    ::setenv("KALPORA_LIBREOFFICE_PROGRAM", path("no office").c_str(), 1);
    EXPECT_EQ(run({"0", path("报告 一.fodt"), path("o.pdf"), "0", "0"}), 3);
    // Any name containing "o.pdf" counts, so no partial or temporary output may be left behind.
    for (const auto& name : engines_test::folder_names(dir.path()))
        EXPECT_EQ(name.find("o.pdf"), std::string::npos) << name;
}

} // namespace

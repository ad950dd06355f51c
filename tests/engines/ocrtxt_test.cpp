/*
 * Tests ocrtxt: its parser for the excluded-page argument, how page_text turns recognised lines
 * into text, and the program itself run as a child process. The program takes an input path, an
 * output path, a third path, the excluded-page list and an input kind, 1 for an image and 0 for a
 * PDF. The tests render pages with the PDF helpers and compare the output by a character error
 * rate. Other groups pick the engine through KALPORA_OCR_ENGINE, check that bad input gives its
 * exit code and no output, and check that killing the program also ends the recogniser it started.
 */
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ocrtxt/excluded_pages.h"
#include "ocrtxt/page_text.h"
#include "pdf_rendering.h"
#include "pdf_writer.h"
#include "platform/child_process.h"
#include "platform/encoding.h"
#include "program_test.h"
#include "support/temp_dir.h"

namespace {

// A list is either the literal "null" or positive page numbers, each followed by a comma. A
// missing final comma, an empty entry, zero, a sign, a letter or upper-case NULL all fail.
TEST(ExcludedPages, ParsesNullAndCommaTerminatedLists) {
    using pages = std::set<int>;
    EXPECT_EQ(ocrtxt::parse_excluded_pages("null"), pages{});
    EXPECT_EQ(ocrtxt::parse_excluded_pages("1,2,9,"), (pages{1, 2, 9}));
    EXPECT_EQ(ocrtxt::parse_excluded_pages("7,"), pages{7});
    for (const char* wrong : {"1,2", "a,", "0,", "-1,", ",", "1,,", "NULL"})
        EXPECT_FALSE(ocrtxt::parse_excluded_pages(wrong)) << wrong;
}

// The first two lines start at tops 100 and 104, so they share a row and are joined by a space,
// left to right.
TEST(PageText, OneLineOfTextForEachRowOfThePage) {
    recognition::PageText page;
    page.lines = {{"项目名称", 100, 100, 300, 150, 1},
                  {"负责人", 600, 104, 800, 152, 1},
                  {"厂房改造", 100, 200, 300, 250, 1},
                  {"right column", 900, 100, 1300, 150, 1}};
    // The last line is a new column's first: it starts a line of its own though it is level
    // with the first row.
    EXPECT_EQ(ocrtxt::page_text(page), "项目名称 负责人\n厂房改造\nright column\n");
    // A page with no lines gives an empty string, not a lone newline.
    EXPECT_EQ(ocrtxt::page_text(recognition::PageText{}), "");
}

// Draws the words once in 40-point F1 at (60, 700); they go into a PDF literal string as they are.
std::string line_of_text(const std::string& words) {
    return "BT /F1 40 Tf 60 700 Td (" + words + ") Tj ET";
}

// Text as characters with every run of whitespace made one space (or dropped), ends trimmed.
std::wstring normalised(const std::string& utf8, bool keep_spaces) {
    std::wstring out;
    for (const wchar_t c : platform::utf8_to_wide(utf8)) {
        if (!std::iswspace(static_cast<wint_t>(c)))
            out += c;
        else if (keep_spaces && !out.empty() && out.back() != L' ')
            out += L' ';
    }
    while (!out.empty() && out.back() == L' ')
        out.pop_back();
    return out;
}

// Levenshtein distance of what was recognised from what was expected, over the expected length.
double character_error_rate(const std::wstring& expected, const std::wstring& found) {
    // Keeps one row of the edit-distance table. Before row[j] is overwritten it holds the previous
    // row's value (a deletion), row[j - 1] is already the current row's (an insertion), and
    // diagonal holds the previous row's j - 1 (a match or a substitution). expected must not be
    // empty, since the distance is divided by its length; the rate can pass 1 when much extra text
    // is found.
    std::vector<size_t> row(found.size() + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= expected.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= found.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (expected[i - 1] == found[j - 1] ? 0 : 1)});
            // The old row[j] becomes the diagonal for column j + 1.
            diagonal = above;
        }
    }
    return static_cast<double>(row[found.size()]) / static_cast<double>(expected.size());
}

// One substitution, one deletion and one insertion each cost one edit over four expected
// characters.
TEST(CharacterErrorRate, CountsEditsOverTheExpectedLength) {
    EXPECT_EQ(character_error_rate(L"abcd", L"abcd"), 0.0);
    EXPECT_EQ(character_error_rate(L"abcd", L"abxd"), 0.25);
    EXPECT_EQ(character_error_rate(L"abcd", L"abd"), 0.25);
    EXPECT_EQ(character_error_rate(L"abcd", L"zabcd"), 0.25);
    EXPECT_EQ(normalised(" a \n\t b  \n", true), L"a b");
    EXPECT_EQ(normalised("中 文\n", false), L"中文");
}

class OcrTxtProgram : public engines_test::program_test {
protected:
    OcrTxtProgram() : program_test(ENGINE_PATH) {}
};

TEST_F(OcrTxtProgram, ReadsTheTextOfAnImage) {
    engines_test::write_pdf(dir.path() / "scan.pdf", {line_of_text("HELLO OCR 2024")});
    // The image's name holds a Chinese character and a space, so paths beyond ASCII are exercised;
    // 40-point text keeps the letters large even at 150 dpi.
    engines_test::render_png(dir.path() / "scan.pdf", dir.path() / "扫描 1.png", 150);
    ASSERT_EQ(run({path("扫描 1.png"), path("out.txt"), path("zoom/1"), "null", "1"}), 0);
    EXPECT_NE(test_support::read_file(dir.path() / "out.txt").find("HELLO OCR 2024"),
              std::string::npos);
}

TEST_F(OcrTxtProgram, ReadsAnEnglishParagraphAtThreeHundredDpi) {
    const std::vector<std::string> lines = {
        "The committee met on Tuesday morning to review the plans for the new library.",
        "Several members asked whether the budget would cover the cost of the furniture,",
        "and the treasurer promised to bring a detailed estimate to the next meeting.",
        "Most of the discussion was about the opening hours during the summer months,",
        "when students are away and the town expects many visitors from the coast.",
        "In the end the members agreed to keep the reading room open every evening.",
    };
    // TL sets 16 points of leading and T* moves to the next line, so the six 12-point lines stack
    // down from (72, 760).
    std::string page = "BT /F1 12 Tf 16 TL 72 760 Td";
    for (const auto& line : lines)
        page += " (" + line + ") Tj T*";
    engines_test::write_pdf(dir.path() / "letter.pdf", {page + " ET"});
    engines_test::render_png(dir.path() / "letter.pdf", dir.path() / "letter.png", 300);
    ASSERT_EQ(run({path("letter.png"), path("out.txt"), path("w"), "null", "1"}), 0);

    std::string expected;
    for (const auto& line : lines)
        expected += line + "\n";
    const auto found = test_support::read_file(dir.path() / "out.txt");
    // Under 3% of the characters may differ once whitespace is normalised, so the recogniser's
    // line breaks and spacing cost nothing.
    EXPECT_LT(character_error_rate(normalised(expected, true), normalised(found, true)), 0.03)
        << found;
}

TEST_F(OcrTxtProgram, ReadsAChineseLine) {
    const std::filesystem::path font = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    // Without the Noto CJK font the test is skipped, not failed.
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const std::string line = "今天天气很好，我们一起去公园散步，然后回家吃饭。";
    engines_test::render_text_png(dir.path() / "中文.png", font, 2, {line}, 14, 300);
    ASSERT_EQ(run({path("中文.png"), path("out.txt"), path("w"), "null", "1"}), 0);
    const auto found = test_support::read_file(dir.path() / "out.txt");
    // Spaces are dropped on both sides, and up to 10% of the characters may be wrong.
    EXPECT_LT(character_error_rate(normalised(line, false), normalised(found, false)), 0.1)
        << found;
}

TEST_F(OcrTxtProgram, ReadsThePagesOfAScannedPdfThatAreNotLeftOut) {
    engines_test::write_pdf(dir.path() / "three.pdf", {line_of_text("ALPHA"), line_of_text("BRAVO"),
                                                       line_of_text("CHARLIE")});
    // "2," leaves out page 2, and input kind 0 marks a PDF.
    ASSERT_EQ(run({path("three.pdf"), path("out.txt"), path("zoom/2"), "2,", "0"}), 0);
    const auto text = test_support::read_file(dir.path() / "out.txt");
    const auto alpha = text.find("ALPHA");
    const auto charlie = text.find("CHARLIE");
    EXPECT_NE(alpha, std::string::npos) << text;
    EXPECT_NE(charlie, std::string::npos) << text;
    EXPECT_LT(alpha, charlie) << "pages in document order";
    EXPECT_EQ(text.find("BRAVO"), std::string::npos) << "page 2 was left out";
}

TEST_F(OcrTxtProgram, FailuresHaveTheirExitCodesAndLeaveNoOutput) {
    engines_test::write_pdf(dir.path() / "one.pdf", {line_of_text("X")});
    // 512 bytes of 'n' are neither an image nor a PDF; empty.pdf is well formed, but its page tree
    // has no pages.
    dir.write("noise.png", std::string(512, 'n'));
    dir.write("empty.pdf", "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                           "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
                           "trailer<</Root 1 0 R>>\n%%EOF\n");
    // Exit code 1 marks wrong arguments, including an unknown input kind or a malformed page list;
    // 2 an input that can't be read or holds no pages; 5 an output whose folder doesn't exist.
    expect_exit_codes({
        {"too few arguments", {path("one.pdf"), path("o.txt"), path("w"), "null"}, 1},
        {"unknown input kind", {path("one.pdf"), path("o.txt"), path("w"), "null", "2"}, 1},
        {"bad page list", {path("one.pdf"), path("o.txt"), path("w"), "1,x,", "0"}, 1},
        {"not an image", {path("noise.png"), path("o.txt"), path("w"), "null", "1"}, 2},
        {"not a PDF", {path("noise.png"), path("o.txt"), path("w"), "null", "0"}, 2},
        {"a PDF without pages", {path("empty.pdf"), path("o.txt"), path("w"), "null", "0"}, 2},
        {"output folder missing", {path("one.pdf"), path("no/o.txt"), path("w"), "1,", "0"}, 5},
    });
    // No failing run may leave the output behind or create the missing output folder.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "o.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

} // namespace

namespace {

// ocrtxt.exe with each engine choice (KALPORA_OCR_ENGINE) on a page of English and Chinese lines.
class OcrTxtEngineChoice : public engines_test::program_test,
                           public ::testing::WithParamInterface<const char*> {
protected:
    OcrTxtEngineChoice() : program_test(ENGINE_PATH) {}
    // The ppocr case is skipped when its engine files aren't found beside the program. The
    // variable is set for every case and removed in TearDown, so later tests run with the default
    // engine.
    void SetUp() override {
        if (std::string(GetParam()) == "ppocr")
            if (const auto missing = recognition::missing_engine(
                    recognition::Engine::ppocr,
                    {.program_folder = std::filesystem::path(ENGINE_PATH).parent_path()}))
                GTEST_SKIP() << "PP-OCRv4: " << missing->message;
        ::setenv("KALPORA_OCR_ENGINE", GetParam(), 1);
    }
    void TearDown() override { ::unsetenv("KALPORA_OCR_ENGINE"); }
};

TEST_P(OcrTxtEngineChoice, ReadsEnglishAndChinese) {
    const std::filesystem::path cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (!std::filesystem::exists(cjk))
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const std::string chinese = "城市的发展离不开交通的支持，地铁网络不断扩展。";
    const std::string english = "Rivers shape the land they cross over the years.";
    // Each image holds the same line twice. The Chinese expectation joins the two copies directly,
    // since spaces are dropped; the English one puts a space where the line break was. The allowed
    // error is 15% for Chinese and 5% for English.
    engines_test::render_text_png(dir.path() / "zh.png", cjk, 2, {chinese, chinese}, 14, 300);
    engines_test::render_text_png(dir.path() / "en.png", cjk, 2, {english, english}, 14, 300);
    ASSERT_EQ(run({path("zh.png"), path("zh.txt"), path("w"), "null", "1"}), 0);
    ASSERT_EQ(run({path("en.png"), path("en.txt"), path("w"), "null", "1"}), 0);
    const auto zh = test_support::read_file(dir.path() / "zh.txt");
    const auto en = test_support::read_file(dir.path() / "en.txt");
    EXPECT_LT(character_error_rate(normalised(chinese + chinese, false), normalised(zh, false)),
              0.15)
        << zh;
    EXPECT_LT(character_error_rate(normalised(english + " " + english, true), normalised(en, true)),
              0.05)
        << en;
}

// The third argument names each instance after its engine, such as
// Engines/OcrTxtEngineChoice.ReadsEnglishAndChinese/ppocr.
INSTANTIATE_TEST_SUITE_P(Engines, OcrTxtEngineChoice,
                         ::testing::Values("tesseract", "ppocr", "automatic"),
                         [](const auto& engine) { return std::string(engine.param); });

TEST(OcrTxtEngineChoiceName, AnUnknownEngineIsAWrongArgument) {
    test_support::temp_dir dir;
    engines_test::write_pdf(dir.path() / "one.pdf", {line_of_text("X")});
    ::setenv("KALPORA_OCR_ENGINE", "paddle", 1);
    // The program rejects an unknown engine name as a wrong argument, with exit 1 and no output.
    // The variable is removed right after the run, so no later test sees it.
    const int code = engines_test::run_engine(
        ENGINE_PATH, {(dir.path() / "one.pdf").string(), (dir.path() / "o.txt").string(),
                      (dir.path() / "w").string(), "null", "0"});
    ::unsetenv("KALPORA_OCR_ENGINE");
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "o.txt"));
}

} // namespace

namespace {

// Waits up to `seconds` for a descriptor to become readable.
bool readable_within(int fd, int seconds) {
    pollfd wait{fd, POLLIN, 0};
    // poll returns 1 once the one descriptor is ready; a timeout (0) or an error (-1) both give
    // false.
    return ::poll(&wait, 1, seconds * 1000) == 1;
}

// The recogniser dies with ocrtxt.exe: killed mid-page, ocrtxt leaves no recogniser behind. A
// stand-in in Node.js's place (KALPORA_NODE) says its process id through a FIFO and then never
// answers.
TEST(OcrTxtRecogniser, DiesWithTheHelperThatStartedIt) {
    if (const auto missing = recognition::missing_engine(
            recognition::Engine::ppocr,
            {.program_folder = std::filesystem::path(ENGINE_PATH).parent_path()}))
        GTEST_SKIP() << "PP-OCRv4: " << missing->message;
    test_support::temp_dir dir;
    const auto fifo = dir.path() / "pid";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The script writes its pid, reports ready on its standard output, then execs sleep. exec
    // keeps the same pid, so the pid read here belongs to the process that must die.
    const auto node = dir.write("node", "#!/bin/sh\necho $$ > '" + fifo.string() +
                                            "'\necho '{\"ready\":true}'\nexec sleep 600\n");
    ::chmod(node.c_str(), 0755);
    engines_test::write_pdf(dir.path() / "one.pdf", {line_of_text("X")});
    // The read end is opened non-blocking before the program starts, so this open returns at once
    // and the script's write into the FIFO finds a reader.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    ::setenv("KALPORA_NODE", node.c_str(), 1);
    ::setenv("KALPORA_OCR_ENGINE", "ppocr", 1);
    // Both variables are unset once the program has started, so they reach it but no later test.
    const auto helper = platform::child_process::start(
        ENGINE_PATH, {(dir.path() / "one.pdf").string(), (dir.path() / "o.txt").string(),
                      (dir.path() / "w").string(), "null", "0"});
    ::unsetenv("KALPORA_NODE");
    ::unsetenv("KALPORA_OCR_ENGINE");

    ASSERT_TRUE(readable_within(reader, 30)) << "the recogniser was not started";
    // Zeroed, and read with room for one byte less, so the text stays terminated for atoi, which
    // stops at the newline.
    char text[32] = {};
    ASSERT_GT(::read(reader, text, sizeof text - 1), 0);
    ::close(reader);
    const int recogniser = std::atoi(text);
    ASSERT_GT(recogniser, 0);
    // A pidfd becomes readable when its process exits, which lets the test wait for the recogniser
    // although it is not the test's child.
    const int recogniser_end = static_cast<int>(::syscall(SYS_pidfd_open, recogniser, 0));
    ASSERT_GE(recogniser_end, 0);

    ::kill(helper->pid(), SIGKILL); // the helper alone, not its process group
    // Reaps the killed program; SIGKILL gives it no chance to stop the recogniser itself.
    helper->wait();
    EXPECT_TRUE(readable_within(recogniser_end, 10)) << "the recogniser outlived ocrtxt.exe";
    ::close(recogniser_end);
    // Killed mid-page, the program leaves no output file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "o.txt"));
}

} // namespace

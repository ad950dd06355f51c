// Both engines on rendered pages of known English and Chinese text. The bounds are loose: they
// catch a broken engine, not a small loss of quality (bench/ocr measures that).
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "pdf_rendering.h"
#include "recognition/page_image.h"
#include "recognition/recognition.h"
#include "recognition/script.h"
#include "support/temp_dir.h"

namespace {

using namespace recognition;
namespace fs = std::filesystem;

// Fonts are read from fixed system paths; SetUp and InkSample skip the test when either is
// missing.
const fs::path kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const fs::path kCjk = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
// Passed as the face index into the kCjk collection.
constexpr int kCjkSimplified = 2;

const std::vector<std::string> kEnglish = {
    "The committee met on Tuesday morning to review the plans.",
    "Several members asked whether the budget would cover it,",
    "and the treasurer promised a detailed estimate next week.",
};
const std::vector<std::string> kChinese = {
    "城市的发展离不开交通的支持，地铁和公交网络不断扩展。",
    "许多年轻人选择乘坐公共交通上下班，既节省了时间。",
    "专家建议合理规划土地用途，鼓励步行和骑行。",
};

// The code points of UTF-8 text without its blanks.
std::u32string without_blanks(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte sets the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
        // otherwise four.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A multi-byte lead keeps its low 5, 4 or 3 bits and each continuation byte adds 6: "é"
        // (C3 A9) gives (3 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // A sequence cut short at the end of the text is decoded from the bytes there are.
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // Spaces, line breaks and tabs are dropped, so layout differences between the expected and
        // the read text cost nothing.
        if (c != ' ' && c != '\n' && c != '\t')
            out += c;
        i += length;
    }
    return out;
}

// Edit distance between the two texts without blanks, divided by the expected length: "abc" read
// as "abd" costs one substitution, a rate of 1/3.
double character_error_rate(const std::string& expected_utf8, const std::string& found_utf8) {
    const auto expected = without_blanks(expected_utf8);
    const auto found = without_blanks(found_utf8);
    // One row of the edit-distance table suffices: row[j] holds the cost of the first j found
    // characters against the expected prefix so far.
    std::vector<size_t> row(found.size() + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= expected.size(); ++i) {
        // diagonal carries the previous row's value at j - 1, the base cost of a match or
        // substitution.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= found.size(); ++j) {
            // above keeps the previous row's row[j] to serve as the next column's diagonal.
            const size_t above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (expected[i - 1] == found[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return static_cast<double>(row[found.size()]) / static_cast<double>(expected.size());
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += line + "\n";
    return out;
}

class PageReaderOnText : public ::testing::TestWithParam<Engine> {
protected:
    // GTEST_SKIP in SetUp skips the test body; Tesseract is checked for every parameter as well as
    // the engine under test.
    void SetUp() override {
        for (const auto& font : {kSerif, kCjk})
            if (!fs::exists(font))
                GTEST_SKIP() << font << " is not installed (fonts-dejavu-core, fonts-noto-cjk)";
        for (const auto engine : {Engine::tesseract, GetParam()})
            if (const auto missing = missing_engine(engine, options()))
                GTEST_SKIP() << engine_name(engine) << ": " << missing->message;
    }

    ReaderOptions options() const {
        ReaderOptions o;
        o.engine = GetParam();
        // PROGRAM_FOLDER comes from the build.
        o.program_folder = PROGRAM_FOLDER;
        return o;
    }

    // Reads the lines drawn at 300 dpi and checks the page and its boxes.
    PageText read_drawn(const std::vector<std::string>& lines, const fs::path& font, int face) {
        // The page is drawn at 14 points and 300 dpi.
        const auto png = dir.path() / "page.png";
        engines_test::render_text_png(png, font, face, lines, 14, 300);
        PageReader reader(options());
        const auto result = reader.read(png);
        EXPECT_TRUE(result) << result.error();
        // A failed read returns an empty page, whose rate against the expected text is 1, so the
        // caller's bound fails as well.
        if (!result)
            return {};
        const auto& page = result.value();
        EXPECT_GT(page.width, 0);
        for (size_t i = 0; i < page.lines.size(); ++i) {
            const auto& line = page.lines[i];
            // Each line box lies inside the page and has positive width and height.
            EXPECT_TRUE(0 <= line.left && line.left < line.right && line.right <= page.width &&
                        0 <= line.top && line.top < line.bottom && line.bottom <= page.height)
                << "box of " << line.text;
            EXPECT_GE(line.confidence, 0.0f);
            EXPECT_LE(line.confidence, 1.0f);
            // Lines come back ordered by their top edge.
            if (i > 0) {
                EXPECT_LT(page.lines[i - 1].top, line.top) << "lines top to bottom";
            }
        }
        return page;
    }

    static std::string text_of(const PageText& page) {
        std::string out;
        for (const auto& line : page.lines)
            out += line.text + "\n";
        return out;
    }

    test_support::temp_dir dir;
};

TEST_P(PageReaderOnText, ReadsEnglish) {
    const auto page = read_drawn(kEnglish, kSerif, 0);
    EXPECT_LT(character_error_rate(joined(kEnglish), text_of(page)), 0.05) << text_of(page);
    if (GetParam() == Engine::automatic) {
        EXPECT_EQ(page.engine, Engine::tesseract) << "an English page goes to Tesseract";
    }
}

TEST_P(PageReaderOnText, ReadsChinese) {
    const auto page = read_drawn(kChinese, kCjk, kCjkSimplified);
    // Tesseract's Chinese is the weaker: its bound is looser.
    const double bound = page.engine == Engine::tesseract ? 0.15 : 0.05;
    EXPECT_LT(character_error_rate(joined(kChinese), text_of(page)), bound) << text_of(page);
    if (GetParam() == Engine::automatic) {
        EXPECT_EQ(page.engine, Engine::ppocr) << "a Chinese page goes to PP-OCRv4";
    }
}

TEST_P(PageReaderOnText, ReadsPageAfterPageAndToldFilesThatAreNoImages) {
    PageReader reader(options());
    engines_test::render_text_png(dir.path() / "a.png", kSerif, 0, {"First page of two"}, 14, 300);
    engines_test::render_text_png(dir.path() / "b.png", kCjk, kCjkSimplified, kChinese, 14, 300);
    const auto not_image = dir.write("noise.png", std::string(300, 'x'));
    // One reader reads a Latin page, then a file of 300 'x' bytes, then a Chinese page: the
    // failure in between must not stop the next read.
    const auto first = reader.read(dir.path() / "a.png");
    const auto broken = reader.read(not_image);
    const auto second = reader.read(dir.path() / "b.png");
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_LT(character_error_rate("First page of two", text_of(first.value())), 0.2);
    EXPECT_LT(character_error_rate(joined(kChinese), text_of(second.value())), 0.15);
    ASSERT_FALSE(broken);
    // A file that is no image fails as unreadable.
    EXPECT_EQ(broken.failure().kind, FailureKind::unreadable);
}

TEST(InkSample, TellsLinesOfHanFromLatinLines) {
    for (const auto& font : {kSerif, kCjk})
        if (!fs::exists(font))
            GTEST_SKIP() << font << " is not installed";
    test_support::temp_dir dir;
    // Drawn at 11 points, smaller than the 14 used by the reader tests.
    engines_test::render_text_png(dir.path() / "en.png", kSerif, 0, kEnglish, 11, 300);
    engines_test::render_text_png(dir.path() / "zh.png", kCjk, kCjkSimplified, kChinese, 11, 300);
    const auto english = sample_ink(*load_gray(dir.path() / "en.png"));
    const auto chinese = sample_ink(*load_gray(dir.path() / "zh.png"));
    EXPECT_GE(english.lines, 3);
    EXPECT_EQ(english.han_lines, 0);
    EXPECT_GE(chinese.han_lines, 3);
    GrayImage blank;
    // A 600 by 600 white grey image, one byte per pixel with the stride equal to the width, must
    // show no lines of ink.
    blank.width = blank.stride = blank.height = 600;
    blank.pixels = std::make_unique<unsigned char[]>(600 * 600);
    std::fill_n(blank.pixels.get(), 600 * 600, 255);
    EXPECT_EQ(sample_ink(blank).lines, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, PageReaderOnText,
                         ::testing::Values(Engine::tesseract, Engine::ppocr, Engine::automatic),
                         [](const auto& engine) { return std::string(engine_name(engine.param)); });

TEST(EngineNames, GoBothWays) {
    for (const auto engine : {Engine::automatic, Engine::tesseract, Engine::ppocr})
        EXPECT_EQ(parse_engine(engine_name(engine)), engine);
    // Unknown and empty names parse to no engine.
    EXPECT_FALSE(parse_engine("paddle"));
    EXPECT_FALSE(parse_engine(""));
}

} // namespace

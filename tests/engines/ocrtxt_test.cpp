#include <gtest/gtest.h>

#include "engine_runner.h"
#include "ocrtxt/excluded_pages.h"
#include "pdf_content_fixture.h"
#include "support/temp_dir.h"

namespace {

TEST(ExcludedPages, ParsesNullAndCommaTerminatedLists) {
    using pages = std::set<int>;
    EXPECT_EQ(ocrtxt::parse_excluded_pages("null"), pages{});
    EXPECT_EQ(ocrtxt::parse_excluded_pages("1,2,9,"), (pages{1, 2, 9}));
    EXPECT_EQ(ocrtxt::parse_excluded_pages("7,"), pages{7});
    for (const char* wrong : {"1,2", "a,", "0,", "-1,", ",", "1,,", "NULL"})
        EXPECT_FALSE(ocrtxt::parse_excluded_pages(wrong)) << wrong;
}

std::string line_of_text(const std::string& words) {
    return "BT /F1 40 Tf 60 700 Td (" + words + ") Tj ET";
}

class OcrTxtProgram : public ::testing::Test {
protected:
    int run(const std::vector<std::string>& arguments) {
        return engines_test::run_engine(ENGINE_PATH, arguments);
    }
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    test_support::temp_dir dir;
};

TEST_F(OcrTxtProgram, ReadsTheTextOfAnImage) {
    engines_test::write_pdf(dir.path() / "scan.pdf", {line_of_text("HELLO OCR 2024")});
    engines_test::render_png(dir.path() / "scan.pdf", dir.path() / "扫描 1.png", 150);
    ASSERT_EQ(run({path("扫描 1.png"), path("out.txt"), path("zoom/1"), "null", "1"}), 0);
    EXPECT_NE(test_support::read_file(dir.path() / "out.txt").find("HELLO OCR 2024"),
              std::string::npos);
}

TEST_F(OcrTxtProgram, ReadsThePagesOfAScannedPdfThatAreNotLeftOut) {
    engines_test::write_pdf(dir.path() / "three.pdf", {line_of_text("ALPHA"), line_of_text("BRAVO"),
                                                       line_of_text("CHARLIE")});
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
    dir.write("noise.png", std::string(512, 'n'));
    struct {
        const char* name;
        std::vector<std::string> arguments;
        int exit_code;
    } const cases[] = {
        {"too few arguments", {path("one.pdf"), path("o.txt"), path("w"), "null"}, 1},
        {"unknown input kind", {path("one.pdf"), path("o.txt"), path("w"), "null", "2"}, 1},
        {"bad page list", {path("one.pdf"), path("o.txt"), path("w"), "1,x,", "0"}, 1},
        {"not an image", {path("noise.png"), path("o.txt"), path("w"), "null", "1"}, 2},
        {"not a PDF", {path("noise.png"), path("o.txt"), path("w"), "null", "0"}, 2},
        {"output folder missing", {path("one.pdf"), path("no/o.txt"), path("w"), "1,", "0"}, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.arguments), c.exit_code) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "o.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

} // namespace

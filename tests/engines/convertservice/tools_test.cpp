// Split, compress, extract images, decrypt, encrypt and merge, checked with qpdf and poppler.

#include "documents.h"
#include "pdf_writer.h"
#include "service_fixture.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

// Runs on the suite-wide service; dir_ is per test, so SetUp writes a fresh six.pdf, whose page N
// reads "Page number N", and an empty out folder for each test.
class Tools : public ServiceTest {
protected:
    void SetUp() override {
        std::vector<engines_test::page_content> pages;
        for (int i = 1; i <= 6; ++i)
            pages.push_back(text_page({{72, 700, "Page number " + std::to_string(i)}}));
        engines_test::write_pdf(path("six.pdf"), pages);
        fs::create_directories(path("out"));
    }

    // Sends one PDF operation through call, which already fails the test on a missing answer, and
    // also expects exactly one progress message before the result.
    S_RPC_RESULT operation(int op, const std::string& input, const std::string& output,
                           std::vector<int> excluded, s_pdf_tool_options options) {
        int progress = 0;
        auto r = call(RPC_PDF_OPERATION,
                      s_pdf_operation_request{op, gbk(path(input)), gbk(path(output)),
                                              std::move(excluded), std::move(options)},
                      &progress);
        EXPECT_EQ(progress, 1);
        return r;
    }
};

TEST_F(Tools, SplitInItsThreeModes) {
    const struct {
        const char* name;
        int mode;
        int per_file;
        std::vector<int> positions;
        std::vector<int> excluded;
        std::vector<std::string> files;
    } cases[] = {
        {"by_count", 0, 4, {}, {}, {"six_1-4.pdf", "six_5-6.pdf"}},
        {"at_points", 1, 1, {2, 5}, {}, {"six_1-2.pdf", "six_3-5.pdf", "six_6-6.pdf"}},
        {"range", 2, 1, {}, {1, 2, 6}, {"six_3-5.pdf"}},
    };
    // Output names come from the stem of the given output and each file's page range: counting by
    // 4 over six pages gives 1-4 and 5-6; points 2 and 5 give 1-2, 3-5 and 6-6; excluding 1, 2 and
    // 6 in range mode leaves one file of 3-5.
    for (const auto& c : cases) {
        const std::string folder = std::string("out/") + c.name;
        fs::create_directories(path(folder));
        s_pdf_tool_options o;
        o.split_mode = c.mode;
        o.pages_per_file = c.per_file;
        o.split_positions = c.positions;
        const auto r = operation(PDF_OP_SPLIT, "six.pdf", folder + "/six.pdf", c.excluded, o);
        ASSERT_EQ(r.iReturnValue, 0) << c.name << ": " << r.strMsg;
        // Compared as an ordered list, so both the set and the order of files count.
        EXPECT_EQ(folder_names(path(folder)), c.files) << c.name;
        for (const auto& file : c.files)
            EXPECT_TRUE(qpdf_check(path(folder + "/" + file))) << file;
    }
    // The file between points 2 and 5 holds pages 3, 4 and 5.
    EXPECT_EQ(poppler_pages(path("out/at_points/six_3-5.pdf")), 3);
    EXPECT_NE(pdf_text(path("out/range/six_3-5.pdf")).find("Page number 5"), std::string::npos);
}

TEST_F(Tools, EncryptWithAes256ThenDecryptWithTheRightPasswordOnly) {
    s_pdf_tool_options o;
    // The password goes out as GBK bytes, while the checks below open the file with the UTF-8 form
    // of the same text.
    o.password = "\xC3\xDC\xC2\xEB"
                 "42"; // "密码42" in GBK
    ASSERT_EQ(operation(PDF_OP_ENCRYPT, "six.pdf", "out/locked.pdf", {}, o).iReturnValue, 0);
    EXPECT_TRUE(qpdf_check(path("out/locked.pdf"), "密码42"));
    EXPECT_EQ(pdf_text(path("out/locked.pdf")), ""); // no password: unreadable
    EXPECT_NE(pdf_text(path("out/locked.pdf"), "密码42").find("Page number 6"), std::string::npos);
    // An encrypted file cannot be counted without its password and gets -1.
    EXPECT_EQ(
        call(RPC_PDF_PAGE_COUNT, s_pdf_path_request{gbk(path("out/locked.pdf"))}).iReturnValue, -1);

    s_pdf_tool_options wrong;
    wrong.password = "nope";
    // A wrong password must leave no output behind, and no password at all gets a code of its own,
    // 2, apart from the wrong one's 3.
    EXPECT_EQ(operation(PDF_OP_DECRYPT, "out/locked.pdf", "out/open.pdf", {}, wrong).iReturnValue,
              3);
    EXPECT_FALSE(fs::exists(path("out/open.pdf")));
    EXPECT_EQ(operation(PDF_OP_DECRYPT, "out/locked.pdf", "out/open.pdf", {}, {}).iReturnValue, 2);

    ASSERT_EQ(operation(PDF_OP_DECRYPT, "out/locked.pdf", "out/open.pdf", {}, o).iReturnValue, 0);
    EXPECT_TRUE(qpdf_check(path("out/open.pdf")));
    EXPECT_NE(pdf_text(path("out/open.pdf")).find("Page number 1"), std::string::npos);
}

TEST_F(Tools, CompressNeverGrowsTheFile) {
    write_scanned_pdf(path("scanned.pdf"), 3);
    // Both compression modes over a text PDF and a scanned one; the adv_ prefix keeps the two
    // modes' outputs apart, and each output must stay no larger than its input with the same page
    // count.
    for (const bool advanced : {false, true}) {
        s_pdf_tool_options o;
        o.advanced_compression = advanced;
        o.quality = 30;
        for (const char* input : {"six.pdf", "scanned.pdf"}) {
            const std::string output = std::string("out/") + (advanced ? "adv_" : "") + input;
            ASSERT_EQ(operation(PDF_OP_COMPRESS, input, output, {}, o).iReturnValue, 0) << output;
            EXPECT_TRUE(qpdf_check(path(output))) << output;
            EXPECT_LE(fs::file_size(path(output)), fs::file_size(path(input))) << output;
            EXPECT_EQ(poppler_pages(path(output)), poppler_pages(path(input))) << output;
        }
    }
    // the grey pictures compress far better as JPEG
    EXPECT_LT(fs::file_size(path("out/adv_scanned.pdf")), fs::file_size(path("scanned.pdf")) / 2);
}

TEST_F(Tools, ExtractImagesOfPagesNotExcluded) {
    write_scanned_pdf(path("scanned.pdf"), 3);
    fs::create_directories(path("out/images"));
    s_pdf_tool_options o;
    o.image_format = "jpg";
    // Page 2 is excluded, so pictures come from pages 1 and 3 only, named from the output stem,
    // the page number and the picture's place on the page, as in scanned_3_1.jpg.
    ASSERT_EQ(operation(PDF_OP_EXTRACT_IMAGES, "scanned.pdf", "out/images/scanned.pdf", {2}, o)
                  .iReturnValue,
              0);
    EXPECT_EQ(folder_names(path("out/images")),
              (std::vector<std::string>{"scanned_1_1.jpg", "scanned_3_1.jpg"}));
    const auto size = read_image_size(path("out/images/scanned_1_1.jpg"));
    EXPECT_EQ(size.width, 200);
    EXPECT_EQ(size.height, 280);
}

TEST_F(Tools, MergeInListOrderWithEachInputsExcludedPages) {
    engines_test::write_pdf(path("other.pdf"), {text_page({{72, 700, "Other first"}}),
                                                text_page({{72, 700, "Other second"}})});
    int progress = 0;
    // Excluding page 1 of other.pdf keeps "Other second", and excluding 2 to 5 of six.pdf keeps
    // pages 1 and 6, so three pages are expected in list order; the output name holds non-ASCII
    // text and a space.
    const auto r = call(RPC_PDF_MERGE,
                        s_pdf_merge_request{{gbk(path("other.pdf")), gbk(path("six.pdf"))},
                                            gbk(path("out/合并 结果.pdf")),
                                            {{1}, {2, 3, 4, 5}}},
                        &progress);
    ASSERT_EQ(r.iReturnValue, 0) << r.strMsg;
    // One progress message for the whole merge, not one per input.
    EXPECT_EQ(progress, 1);
    EXPECT_TRUE(qpdf_check(path("out/合并 结果.pdf")));
    const std::string text = pdf_text(path("out/合并 结果.pdf"));
    EXPECT_EQ(poppler_pages(path("out/合并 结果.pdf")), 3);
    const auto second = text.find("Other second");
    const auto one = text.find("Page number 1");
    const auto six = text.find("Page number 6");
    ASSERT_NE(six, std::string::npos) << text;
    EXPECT_LT(second, one);
    EXPECT_LT(one, six);
    EXPECT_EQ(text.find("Other first"), std::string::npos);

    // A file with only a PDF header fails the whole merge even though the first input is good, and
    // no output file is written.
    dir_.write("broken.pdf", "%PDF-1.4 nothing else");
    EXPECT_EQ(
        call(RPC_PDF_MERGE, s_pdf_merge_request{{gbk(path("six.pdf")), gbk(path("broken.pdf"))},
                                                gbk(path("out/never.pdf")),
                                                {}})
            .iReturnValue,
        1);
    EXPECT_FALSE(fs::exists(path("out/never.pdf")));
}

} // namespace
} // namespace convertservice_test

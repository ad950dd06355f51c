// PDF to text, HTML and images; the OCR pipeline's page images and JPEG conversion; images to PDF.

#include "documents.h"
#include "pdf_writer.h"
#include "service_fixture.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

class Outputs : public ServiceTest {
protected:
    void SetUp() override {
        engines_test::write_pdf(path("three.pdf"), {text_page({{72, 700, "Alpha page"}}),
                                                    text_page({{72, 700, "Bravo page"}}),
                                                    text_page({{72, 700, "Charlie page"}})});
        fs::create_directories(path("out"));
    }

    S_RPC_RESULT to_other(int format, const std::string& output, std::vector<int> excluded = {},
                          bool one_image = false, int* progress = nullptr) {
        s_pdf_to_other_request r{
            format, gbk(path("three.pdf")), gbk(path(output)), std::move(excluded), {}};
        r.options.one_image = one_image;
        return call(RPC_PDF_TO_OTHER, r, progress);
    }
};

// Lines of prose: three rows of single words side by side would be read as a table.
TEST_F(Outputs, TextFollowsColumnsOfATwoColumnPage) {
    engines_test::write_pdf(path("columns.pdf"),
                            {text_page({{72, 760, "Heading across the whole page of this document"},
                                        {72, 700, "left1 runs on in the first"},
                                        {72, 680, "left2 column of this page"},
                                        {72, 660, "left3 and ends here."},
                                        {330, 700, "right1 then the second"},
                                        {330, 680, "right2 column goes on"},
                                        {330, 660, "right3 to its end."}})});
    const auto r =
        call(RPC_PDF_TO_OTHER,
             s_pdf_to_other_request{
                 FORMAT_TXT, gbk(path("columns.pdf")), gbk(path("out/columns.txt")), {}, {}});
    ASSERT_EQ(r.iReturnValue, 0) << r.strMsg;
    const std::string text = read_bytes(path("out/columns.txt"));
    const auto at = [&text](const char* word) { return text.find(word); };
    ASSERT_NE(at("right3"), std::string::npos) << text;
    EXPECT_LT(at("Heading"), at("left1"));
    EXPECT_LT(at("left1"), at("left2"));
    EXPECT_LT(at("left3"), at("right1")) << text;
    EXPECT_LT(at("right1"), at("right3"));
}

TEST_F(Outputs, TextAndHtmlLeaveOutExcludedPages) {
    int progress = 0;
    ASSERT_EQ(to_other(FORMAT_TXT, "out/a.txt", {2}, false, &progress).iReturnValue, 0);
    EXPECT_EQ(progress, 1);
    const std::string text = read_bytes(path("out/a.txt"));
    EXPECT_NE(text.find("Alpha"), std::string::npos);
    EXPECT_EQ(text.find("Bravo"), std::string::npos);
    EXPECT_NE(pdf_text(path("three.pdf")).find("Bravo"), std::string::npos); // the reader agrees

    ASSERT_EQ(to_other(FORMAT_HTML, "out/a.html", {1}).iReturnValue, 0);
    const std::string html = read_bytes(path("out/a.html"));
    EXPECT_NE(html.find("<html"), std::string::npos);
    EXPECT_NE(html.find("Charlie"), std::string::npos);
    EXPECT_EQ(html.find("Alpha"), std::string::npos);
}

TEST_F(Outputs, OneImagePerPageAtTheRequestedResolution) {
    const struct {
        int format;
        const char* ext;
    } formats[] = {
        {FORMAT_JPG, "jpg"}, {FORMAT_PNG, "png"}, {FORMAT_BMP, "bmp"}, {FORMAT_TIFF, "tiff"}};
    for (const auto& f : formats) {
        const std::string folder = std::string("out/") + f.ext;
        fs::create_directories(path(folder));
        const auto r = to_other(f.format, folder + "/three." + f.ext, {2});
        ASSERT_EQ(r.iReturnValue, 0) << f.ext << ": " << r.strMsg;
        EXPECT_EQ(folder_names(path(folder)),
                  (std::vector<std::string>{std::string("three_1.") + f.ext,
                                            std::string("three_3.") + f.ext}));
        const auto size = read_image_size(path(folder + "/three_1." + f.ext));
        // A4 at 300 dpi is 2480 x 3508.3: the part pixel counts as one
        EXPECT_EQ(size.width, 2480) << f.ext;
        EXPECT_EQ(size.height, 3509) << f.ext;
    }
}

TEST_F(Outputs, StitchedImageHoldsEveryPageOneBelowTheOther) {
    ASSERT_EQ(to_other(FORMAT_PNG, "out/all.png", {}, true).iReturnValue, 0);
    const auto png = read_image_size(path("out/all.png"));
    EXPECT_EQ(png.width, 2480);
    EXPECT_EQ(png.height, 3 * 3509);

    // 30 A4 pages at 300 dpi are 105,240 pixels high: JPEG is scaled down to its limit.
    std::vector<engines_test::page_content> pages(30, text_page({{72, 700, "page"}}));
    engines_test::write_pdf(path("thirty.pdf"), pages);
    s_pdf_to_other_request r{FORMAT_JPG, gbk(path("thirty.pdf")), gbk(path("out/all.jpg")), {}, {}};
    r.options.one_image = true;
    ASSERT_EQ(call(RPC_PDF_TO_OTHER, r).iReturnValue, 0);
    const auto jpg = read_image_size(path("out/all.jpg"));
    EXPECT_LE(jpg.height, 65535);
    EXPECT_GT(jpg.height, 60000);
    EXPECT_NEAR(static_cast<double>(jpg.height) / jpg.width, 30 * 842.0 / 595, 0.5);
}

TEST_F(Outputs, OfficeFormatsComeFromTheOfficeLibrary) {
    const struct {
        int format;
        const char* file;
        std::string magic;
    } cases[] = {{FORMAT_DOCX, "out/a.docx", "PK\x03\x04"},
                 {FORMAT_XLSX, "out/a.xlsx", "PK\x03\x04"},
                 {FORMAT_PPTX, "out/a.pptx", "PK\x03\x04"}};
    for (const auto& c : cases) {
        int progress = 0;
        const auto r = to_other(c.format, c.file, {2}, false, &progress);
        ASSERT_EQ(r.iReturnValue, 0) << c.file << ": " << r.strMsg;
        EXPECT_EQ(progress, 1);
        EXPECT_EQ(read_bytes(path(c.file)).substr(0, 4), c.magic) << c.file;
    }
    EXPECT_EQ(to_other(FORMAT_DOCX, "out/none.docx", {1, 2, 3}).iReturnValue, 10);
    EXPECT_FALSE(fs::exists(path("out/none.docx")));
}

TEST_F(Outputs, OfficeFormatsOfAProtectedOrDamagedPdfFailWithTheirCodes) {
    write_locked_copy(path("three.pdf"), path("locked.pdf"));
    engines_test::write_truncated_copy(path("three.pdf"), path("truncated.pdf"));
    const struct {
        const char* input;
        int format;
        int code;
    } cases[] = {{"locked.pdf", FORMAT_DOCX, 2},    {"locked.pdf", FORMAT_XLSX, 2},
                 {"locked.pdf", FORMAT_PPTX, 2},    {"truncated.pdf", FORMAT_DOCX, 1},
                 {"truncated.pdf", FORMAT_XLSX, 1}, {"truncated.pdf", FORMAT_PPTX, 1}};
    for (const auto& c : cases) {
        const auto r = call(
            RPC_PDF_TO_OTHER,
            s_pdf_to_other_request{c.format, gbk(path(c.input)), gbk(path("out/failed")), {}, {}});
        EXPECT_EQ(r.iReturnValue, c.code) << c.input << " to " << c.format << ": " << r.strMsg;
        EXPECT_FALSE(r.strMsg.empty());
    }
    EXPECT_FALSE(fs::exists(path("out/failed")));
}

TEST_F(Outputs, APageTooLargeForTheResolutionIsRenderedAtTheHighestPossibleAndSaidSo) {
    // Page 1 is a strip 200 inches long (60,000 pixels at 300 dpi) and one inch high; page 2 an
    // ordinary page.
    // mutool create makes a page of each file.
    dir_.write("poster.txt", "%%MediaBox 0 0 14400 72\n0 0 1 rg 0 0 100 50 re f\n");
    dir_.write("letter.txt", "%%MediaBox 0 0 612 792\n0 0 100 100 re f\n");
    ASSERT_EQ(run_tool("mutool", {"create", "-o", path("poster.pdf").string(),
                                  path("poster.txt").string(), path("letter.txt").string()}),
              0);
    s_pdf_to_other_request request{
        FORMAT_PNG, gbk(path("poster.pdf")), gbk(path("out/poster.png")), {}, {}};
    request.options.image_setting = 300;
    const auto r = call(RPC_PDF_TO_OTHER, request);
    ASSERT_EQ(r.iReturnValue, 0) << r.strMsg;
    EXPECT_EQ(r.strMsg, "page 1 at 100 dpi was rendered instead of 300 dpi: the highest "
                        "resolution the page size allows");
    EXPECT_EQ(read_image_size(path("out/poster_1.png")).width, 20000);
    EXPECT_EQ(read_image_size(path("out/poster_2.png")).width, 2550);

    request.options.one_image = true;
    request.output = gbk(path("out/strip.jpg"));
    request.export_format = FORMAT_JPG;
    const auto strip = call(RPC_PDF_TO_OTHER, request);
    ASSERT_EQ(strip.iReturnValue, 0) << strip.strMsg;
    EXPECT_NE(strip.strMsg.find("page 1 at"), std::string::npos) << strip.strMsg;
}

TEST_F(Outputs, OcrPagesListsTheWrittenNamesInPageOrder) {
    fs::create_directories(path("ocr"));
    int progress = 0;
    const auto r =
        call(RPC_PDF_TO_JPEG_PAGES,
             s_pdf_to_jpeg_pages_request{gbk(path("three.pdf")), gbk(path("ocr")), {2}}, &progress);
    ASSERT_EQ(r.iReturnValue, 0) << r.strMsg;
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(r.strMsg, "1,3");
    EXPECT_EQ(folder_names(path("ocr")), (std::vector<std::string>{"1.jpg", "3.jpg"}));
    EXPECT_GT(read_image_size(path("ocr/1.jpg")).width, 0);
}

TEST_F(Outputs, ImageToJpegFlattensTransparencyOnWhite) {
    write_transparent_png(path("clear.png"), 40, 40);
    int progress = 0;
    const auto r =
        call(RPC_IMAGE_TO_JPEG,
             s_image_to_jpeg_request{gbk(path("clear.png")), gbk(path("ocr 图.jpg"))}, &progress);
    ASSERT_EQ(r.iReturnValue, 0) << r.strMsg;
    EXPECT_EQ(progress, 0);
    const auto corner = pixel_at(path("ocr 图.jpg"), 1, 1);
    const auto middle = pixel_at(path("ocr 图.jpg"), 20, 20);
    EXPECT_GT(corner.r + corner.g + corner.b, 3 * 240);
    EXPECT_LT(middle.r + middle.g + middle.b, 3 * 20);
}

TEST_F(Outputs, ImagesToPdfPassJpegThroughUnchanged) {
    write_jpeg(path("photo.jpg"), 120, 80);
    write_transparent_png(path("clear.png"), 60, 60);
    int progress = 0;
    const auto r = call(RPC_IMAGES_TO_PDF,
                        s_images_to_pdf_request{{gbk(path("photo.jpg")), gbk(path("clear.png"))},
                                                gbk(path("out/images.pdf")),
                                                true,
                                                1,
                                                false},
                        &progress);
    ASSERT_EQ(r.iReturnValue, 0) << r.strMsg;
    EXPECT_EQ(progress, 1);
    EXPECT_TRUE(qpdf_check(path("out/images.pdf")));
    EXPECT_EQ(poppler_pages(path("out/images.pdf")), 2);
    fs::create_directories(path("extracted"));
    ASSERT_EQ(run_tool("pdfimages", {"-j", "-f", "1", "-l", "1", path("out/images.pdf").string(),
                                     path("extracted/img").string()}),
              0);
    EXPECT_EQ(read_bytes(path("extracted/img-000.jpg")), read_bytes(path("photo.jpg")));
}

TEST_F(Outputs, UnreadableInputAndMissingFolderHaveTheirCodes) {
    dir_.write("bad.png", "not an image at all");
    EXPECT_EQ(call(RPC_IMAGE_TO_JPEG,
                   s_image_to_jpeg_request{gbk(path("bad.png")), gbk(path("out/bad.jpg"))})
                  .iReturnValue,
              1);
    EXPECT_EQ(to_other(FORMAT_TXT, "missing/a.txt").iReturnValue, 4);
    EXPECT_EQ(to_other(FORMAT_TXT, "out/none.txt", {1, 2, 3}).iReturnValue, 10);
    EXPECT_FALSE(fs::exists(path("out/none.txt")));
}

} // namespace
} // namespace convertservice_test

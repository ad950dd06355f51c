// Small files that would take gigabytes: images past the pixel cap are refused before they are
// decoded (or kept as they are), images and pages go into HTML and Word at the pixels their place
// needs, an office package of absurd text is refused before it is loaded, and a worker that reaches
// its memory bound ends its job with "the document is too large to convert" while the service goes
// on.

#include <zlib.h>

#include "documents.h"
#include "pdf_writer.h"
#include "service_fixture.h"
#include "support/test_documents.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

constexpr int kSide = 20000; // 400 million pixels, 1.2 GB as RGB

// `rows` rows of `row_bytes` zero bytes, each led by a zero byte (PNG's filter byte) when `png`,
// deflated.
std::string deflated_zero_rows(int rows, std::size_t row_bytes, bool png) {
    z_stream z{};
    deflateInit(&z, 9);
    std::string out;
    const std::vector<unsigned char> row(row_bytes + (png ? 1 : 0), 0);
    std::vector<unsigned char> buffer(1 << 16);
    for (int y = 0; y <= rows; ++y) {
        const bool last = y == rows;
        z.next_in = const_cast<unsigned char*>(row.data());
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

void put32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    png += body;
    put32(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A black grey-scale PNG of kSide by kSide pixels (a few hundred kilobytes).
std::string huge_png() {
    std::string ihdr;
    put32(ihdr, kSide);
    put32(ihdr, kSide);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", deflated_zero_rows(kSide, kSide, true));
    chunk(png, "IEND", "");
    return png;
}

// A one-page PDF showing one kSide by kSide RGB image (deflated zeros), made once.
const std::string& huge_image_pdf() {
    static const std::string made = [] {
        const std::string data = deflated_zero_rows(kSide, kSide * 3, false);
        const std::string content = "q 500 0 0 500 50 50 cm /Im0 Do Q";
        std::vector<std::string> objects{
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Resources << /XObject << /Im0 "
            "4 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /XObject /Subtype /Image /Width 20000 /Height 20000 /ColorSpace /DeviceRGB "
            "/BitsPerComponent 8 /Filter /FlateDecode /Length " +
                std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                "\nendstream"};
        return test_support::pdf_from_objects(objects);
    }();
    return made;
}

class Bombs : public ServiceTest {
protected:
    static void SetUpTestSuite() {
        // A small bound, so that the test reaches it without taking the machine's memory.
        client_ = start_service({"--workers", "1", "--worker-memory-mb", "600"});
    }
};

TEST_F(Bombs, ImagesPastThePixelCapAreNeverDecoded) {
    dir_.write("huge.png", huge_png());
    dir_.write("huge.pdf", huge_image_pdf());
    fs::create_directories(path("out"));
    const auto to_jpeg = call(
        RPC_IMAGE_TO_JPEG, s_image_to_jpeg_request{gbk(path("huge.png")), gbk(path("out/h.jpg"))});
    EXPECT_EQ(to_jpeg.iReturnValue, 12) << to_jpeg.strMsg;
    EXPECT_EQ(to_jpeg.strMsg, "the document is too large to convert");
    const auto to_pdf = call(
        RPC_IMAGES_TO_PDF,
        s_images_to_pdf_request{{gbk(path("huge.png"))}, gbk(path("out/h.pdf")), false, 0, true});
    EXPECT_EQ(to_pdf.iReturnValue, 12) << to_pdf.strMsg;

    s_pdf_tool_options o;
    o.image_format = "jpg";
    const auto extract =
        call(RPC_PDF_OPERATION,
             s_pdf_operation_request{
                 PDF_OP_EXTRACT_IMAGES, gbk(path("huge.pdf")), gbk(path("out/huge.pdf")), {}, o});
    EXPECT_EQ(extract.iReturnValue, 12) << extract.strMsg;

    // compressing keeps the image as it is
    o.advanced_compression = true;
    const auto small =
        call(RPC_PDF_OPERATION,
             s_pdf_operation_request{
                 PDF_OP_COMPRESS, gbk(path("huge.pdf")), gbk(path("out/small.pdf")), {}, o});
    ASSERT_EQ(small.iReturnValue, 0) << small.strMsg;
    EXPECT_TRUE(qpdf_check(path("out/small.pdf")));
    EXPECT_EQ(folder_names(path("out")), std::vector<std::string>{"small.pdf"});
}

// A page 200 inches square: mutool create makes it from its drawing commands.
void write_poster_pdf(const test_support::temp_dir& dir) {
    dir.write("poster.txt",
              "%%MediaBox 0 0 14400 14400\n0 0 1 rg 0 0 7200 7200 re f 1 0 0 rg 7200 7200 3600 "
              "3600 re f\n");
    ASSERT_EQ(run_tool("mutool", {"create", "-o", (dir.path() / "poster.pdf").string(),
                                  (dir.path() / "poster.txt").string()}),
              0);
}

TEST_F(Bombs, HugeImagesAndPagesGoIntoHtmlAndWordAtThePixelsTheirPlaceNeeds) {
    dir_.write("huge.pdf", huge_image_pdf());
    write_poster_pdf(dir_);
    // The page shows the image over 500 points: about 1,000 pixels at 150 dpi, not 20,000.
    const auto html = call(
        RPC_PDF_TO_OTHER,
        s_pdf_to_other_request{FORMAT_HTML, gbk(path("huge.pdf")), gbk(path("huge.html")), {}, {}});
    ASSERT_EQ(html.iReturnValue, 0) << html.strMsg;
    const std::string page = read_bytes(path("huge.html"));
    EXPECT_NE(page.find("<img"), std::string::npos);
    EXPECT_LT(page.size(), 1'000'000u);
    for (const auto& [input, output] :
         {std::pair{"huge.pdf", "huge.docx"}, {"poster.pdf", "poster.docx"}}) {
        const auto word =
            call(RPC_PDF_TO_OTHER,
                 s_pdf_to_other_request{FORMAT_DOCX, gbk(path(input)), gbk(path(output)), {}, {}});
        EXPECT_EQ(word.iReturnValue, 0) << input << ": " << word.strMsg;
        EXPECT_TRUE(fs::exists(path(output))) << output;
    }
}

TEST_F(Bombs, AnOfficePackageWhoseTextUnpacksAbsurdlyIsRefusedBeforeItIsLoaded) {
    // 40 MB of blanks in a 40 KB DOCX; an ordinary document beside it still converts.
    const std::string make = R"(import sys, zipfile
def docx(name, text):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml", '<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t xml:space="preserve">' + text + '</w:t></w:r></w:p></w:body></w:document>')
docx(sys.argv[1] + "/blanks.docx", " " * (40 << 20) + "x")
docx(sys.argv[1] + "/plain.docx", "Still here")
)";
    ASSERT_EQ(run_tool("python3", {"-c", make, dir_.path().string()}), 0);
    const auto blanks =
        call(RPC_OFFICE_TO_PDF,
             s_office_to_pdf_request{
                 INPUT_WORD, gbk(path("blanks.docx")), gbk(path("blanks.pdf")), {}, "", false});
    EXPECT_EQ(blanks.iReturnValue, 12) << blanks.strMsg;
    EXPECT_NE(blanks.strMsg.find("word/document.xml"), std::string::npos) << blanks.strMsg;
    EXPECT_FALSE(fs::exists(path("blanks.pdf")));
    const auto plain =
        call(RPC_OFFICE_TO_PDF,
             s_office_to_pdf_request{
                 INPUT_WORD, gbk(path("plain.docx")), gbk(path("plain.pdf")), {}, "", false});
    ASSERT_EQ(plain.iReturnValue, 0) << plain.strMsg;
    EXPECT_NE(pdf_text(path("plain.pdf")).find("Still here"), std::string::npos);
}

class TightBombs : public ServiceTest {
protected:
    static void SetUpTestSuite() {
        // A bound below what a 200-inch page rendered at 20,000 pixels needs (450 MB).
        client_ = start_service({"--workers", "1", "--worker-memory-mb", "300"});
    }
};

TEST_F(TightBombs, AWorkerAtItsMemoryBoundFailsItsJobAndTheServiceGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "workers have no memory bound under the address sanitizer";
#endif
    write_poster_pdf(dir_);
    engines_test::write_pdf(path("small.pdf"), {text_page({{72, 700, "Still here"}})});
    s_pdf_to_other_request png{
        FORMAT_PNG, gbk(path("poster.pdf")), gbk(path("out/poster.png")), {}, {}};
    png.options.image_setting = 300;
    fs::create_directories(path("out"));
    const auto r = call(RPC_PDF_TO_OTHER, png);
    EXPECT_EQ(r.iReturnValue, 12) << r.strMsg;
    EXPECT_EQ(r.strMsg, "the document is too large to convert");
    EXPECT_EQ(folder_names(path("out")), std::vector<std::string>{});
    const auto text = call(
        RPC_PDF_TO_OTHER,
        s_pdf_to_other_request{FORMAT_TXT, gbk(path("small.pdf")), gbk(path("small.txt")), {}, {}});
    ASSERT_EQ(text.iReturnValue, 0) << text.strMsg;
    EXPECT_NE(read_bytes(path("small.txt")).find("Still here"), std::string::npos);
}

} // namespace
} // namespace convertservice_test

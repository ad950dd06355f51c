// Compression of images by their resolution on the page, read back with qpdf: a 600-dpi photograph
// comes back at 150 dpi, close to the original, in a valid and smaller file; a file that cannot
// shrink keeps its bytes.

#include <cmath>
#include <fstream>
#include <iterator>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include "convertservice/pdf_tools.h"
#include "documents.h"
#include "support/temp_dir.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1800; // 3 x 2 inches at 600 dpi
constexpr int kHeight = 1200;

// Smooth shading with texture and a little noise, as a photograph has.
std::vector<unsigned char> photo_pixels() {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    unsigned seed = 7;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const double noise = static_cast<double>((seed >> 16) % 9) - 4;
            const double texture = 30 * std::sin(x / 37.0) * std::cos(y / 23.0);
            const double values[3] = {90 + 100.0 * x / kWidth + texture + noise,
                                      60 + 140.0 * y / kHeight - texture + noise,
                                      128 + 60 * std::sin((x + y) / 90.0) + noise};
            for (int c = 0; c < 3; ++c)
                pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3 + c] =
                    static_cast<unsigned char>(std::clamp(values[c], 0.0, 255.0));
        }
    return pixels;
}

// One letter page drawing the photograph 3 x 2 inches large, stored losslessly (Flate).
void write_photo_pdf(const fs::path& file, const std::vector<unsigned char>& pixels) {
    QPDF pdf;
    pdf.emptyPDF();
    auto image = QPDFObjectHandle::newStream(
        &pdf, std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(kWidth));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(kHeight));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    auto content = QPDFObjectHandle::newStream(&pdf, "q 216 0 0 144 100 500 cm /Im1 Do Q\n");
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
    page.replaceKey("/Contents", content);
    page.replaceKey("/Resources", QPDFObjectHandle::parse("<< /XObject << >> >>"));
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im1", image);
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    QPDFWriter writer(pdf, file.c_str());
    writer.setStreamDataMode(qpdf_s_compress);
    writer.write();
}

// The mean of each 4 x 4 block: the photograph at 150 dpi.
std::vector<unsigned char> quarter_size(const std::vector<unsigned char>& pixels) {
    std::vector<unsigned char> out(static_cast<std::size_t>(kWidth / 4) * (kHeight / 4) * 3);
    for (int y = 0; y < kHeight / 4; ++y)
        for (int x = 0; x < kWidth / 4; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += pixels[(static_cast<std::size_t>(y * 4 + dy) * kWidth + x * 4 + dx) *
                                          3 +
                                      c];
                out[(static_cast<std::size_t>(y) * (kWidth / 4) + x) * 3 + c] =
                    static_cast<unsigned char>((sum + 8) / 16);
            }
    return out;
}

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

double psnr(const std::vector<unsigned char>& a, const unsigned char* b) {
    double squared = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        squared += (a[i] - b[i]) * (a[i] - b[i]) * 1.0;
    return squared == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.size() / squared);
}

TEST(Compression, APhotographAt600DpiComesBackAt150DpiCloseToTheOriginal) {
    test_support::temp_dir dir;
    const auto pixels = photo_pixels();
    const auto input = dir.path() / "photo.pdf";
    const auto output = dir.path() / "small.pdf";
    write_photo_pdf(input, pixels);

    ASSERT_EQ(convertservice::compress_pdf(input, {}, false, 75, output).value, 0);
    EXPECT_TRUE(qpdf_check(output));
    EXPECT_LT(fs::file_size(output), fs::file_size(input) / 4);

    QPDF pdf;
    pdf.processFile(output.c_str());
    auto images = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getImages();
    ASSERT_EQ(images.size(), 1u);
    auto image = images.begin()->second;
    EXPECT_TRUE(image.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"));
    ASSERT_EQ(image.getDict().getKey("/Width").getIntValue(), kWidth / 4);
    ASSERT_EQ(image.getDict().getKey("/Height").getIntValue(), kHeight / 4);
    const auto decoded = image.getStreamData(qpdf_dl_all);
    const auto expected = quarter_size(pixels);
    ASSERT_EQ(decoded->getSize(), expected.size());
    EXPECT_GE(psnr(expected, decoded->getBuffer()), 30.0);
}

TEST(Compression, AFileThatCannotShrinkKeepsItsBytes) {
    test_support::temp_dir dir;
    // As small as a PDF gets: no object streams or IDs the writer could save.
    const std::string objects[] = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R>>",
        "<</Length 14>>stream\n0 0 m 9 9 l S\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer<</Size 5/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const auto input = dir.write("tiny.pdf", pdf);
    const auto output = dir.path() / "out.pdf";

    for (const bool advanced : {false, true}) {
        const auto result = convertservice::compress_pdf(input, {}, advanced, 50, output);
        ASSERT_EQ(result.value, 0) << result.message;
        EXPECT_EQ(bytes_of(output), pdf);
    }
}

} // namespace
} // namespace convertservice_test

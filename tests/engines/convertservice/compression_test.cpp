// Compression, read back with qpdf and drawn with poppler: a 600-dpi photograph comes back at
// 150 dpi, close to the original, in a valid and smaller file; copies of an image become one
// object, thumbnails, private data and unused resources go, and such a document still draws the
// same; streams already at Flate's best level never grow; PNG predictors decode to the samples
// they were given; a JPEG kept shrinks with the same pixels; a file that cannot shrink keeps its
// bytes.

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_DCT.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>

#include <gtest/gtest.h>

#include "convertservice/pdf_tools.h"
#include "convertservice/pdf_tools_flate.h"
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

// An 8-bit image stream of `pixels` (`components` per pixel), stored uncompressed.
QPDFObjectHandle image_stream(QPDF& pdf, int width, int height, int components,
                              const std::vector<unsigned char>& pixels) {
    auto image = QPDFObjectHandle::newStream(
        &pdf, std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace",
                    QPDFObjectHandle::newName(components == 3 ? "/DeviceRGB" : "/DeviceGray"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return image;
}

// A 200 x 200 point page drawing `content` with `resources`.
QPDFObjectHandle add_page(QPDF& pdf, const std::string& content, QPDFObjectHandle resources) {
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>");
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    page.replaceKey("/Resources", resources);
    auto handle = pdf.makeIndirectObject(page);
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(handle), false);
    return handle;
}

// Coloured bands with sharp edges, as screenshots and diagrams have: JPEG cannot keep them, Flate
// can. 100 x 100 pixels, drawn at 72 dpi.
std::vector<unsigned char> band_pixels(unsigned char shade) {
    std::vector<unsigned char> pixels(100 * 100 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>((i / 3 / 7) % 3 == 0 ? shade : 40 * (i % 3));
    return pixels;
}

// poppler's drawing of every page of a PDF at 36 dpi, one PPM each, or empty when it fails.
std::vector<std::string> drawn_pages(const fs::path& pdf, const fs::path& prefix, int pages) {
    if (run_tool("pdftoppm", {"-r", "36", pdf.string(), prefix.string()}) != 0)
        return {};
    std::vector<std::string> drawn;
    for (int p = 1; p <= pages; ++p)
        drawn.push_back(bytes_of(prefix.string() + "-" + std::to_string(p) + ".ppm"));
    return drawn;
}

std::set<QPDFObjGen> images_of(const fs::path& file) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    std::set<QPDFObjGen> images;
    for (auto& object : pdf.getAllObjects())
        if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            images.insert(object.getObjGen());
    return images;
}

TEST(Compression, CopiesBecomeOneAndWhatNoPageShowsGoesWhileThePagesDrawTheSame) {
    test_support::temp_dir dir;
    const auto input = dir.path() / "copies.pdf";
    {
        QPDF pdf;
        pdf.emptyPDF();
        // Each page has its own copy of the same picture and of the same soft mask; page one also
        // has a thumbnail, private data of the program that made it and an image it never draws.
        std::vector<unsigned char> mask(100 * 100);
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask[i] = static_cast<unsigned char>(i % 100 < 50 ? 255 : 128);
        for (int page = 0; page < 2; ++page) {
            auto image = image_stream(pdf, 100, 100, 3, band_pixels(200));
            image.getDict().replaceKey("/SMask", image_stream(pdf, 100, 100, 1, mask));
            auto resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
            resources.getKey("/XObject").replaceKey("/Im1", image);
            if (page == 0)
                resources.getKey("/XObject")
                    .replaceKey("/Unused", image_stream(pdf, 100, 100, 3, band_pixels(90)));
            auto handle = add_page(pdf, "q 100 0 0 100 50 50 cm /Im1 Do Q\n", resources);
            if (page == 0) {
                handle.replaceKey("/Thumb", image_stream(pdf, 100, 100, 3, band_pixels(30)));
                handle.replaceKey("/PieceInfo",
                                  QPDFObjectHandle::parse("<< /Maker << /Private (edits) >> >>"));
            }
        }
        QPDFWriter writer(pdf, input.c_str());
        writer.setStreamDataMode(qpdf_s_compress);
        writer.write();
    }
    ASSERT_EQ(images_of(input).size(), 6u);
    const auto output = dir.path() / "one.pdf";

    ASSERT_EQ(convertservice::compress_pdf(input, {}, false, 75, output).value, 0);
    EXPECT_TRUE(qpdf_check(output));
    EXPECT_EQ(images_of(output).size(), 2u); // the picture and its mask, once each
    QPDF pdf;
    pdf.processFile(output.c_str());
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].getImages().at("/Im1").getObjGen(),
              pages[1].getImages().at("/Im1").getObjGen());
    EXPECT_EQ(pages[0].getImages().count("/Unused"), 0u);
    EXPECT_FALSE(pages[0].getObjectHandle().hasKey("/Thumb"));
    EXPECT_FALSE(pages[0].getObjectHandle().hasKey("/PieceInfo"));

    const auto before = drawn_pages(input, dir.path() / "before", 2);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_FALSE(before[0].empty());
    EXPECT_EQ(drawn_pages(output, dir.path() / "after", 2), before);
}

TEST(Compression, PhotographsStoredLosslesslyBecomeJpegAtOrAboveTheirPlaceResolution) {
    // A photograph drawn at 150 dpi keeps its pixels; drawn at 600 dpi it comes back at 150.
    struct drawn_at {
        int width_points;
        int expected_width;
    };
    const auto pixels = photo_pixels();
    for (const auto [width_points, expected_width] :
         {drawn_at{864, kWidth}, drawn_at{216, kWidth / 4}}) {
        SCOPED_TRACE(width_points);
        test_support::temp_dir dir;
        const auto input = dir.path() / "photo.pdf";
        {
            QPDF pdf;
            pdf.emptyPDF();
            auto resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
            resources.getKey("/XObject")
                .replaceKey("/Im1", image_stream(pdf, kWidth, kHeight, 3, pixels));
            add_page(pdf,
                     "q " + std::to_string(width_points) + " 0 0 " +
                         std::to_string(width_points * 2 / 3) + " 0 0 cm /Im1 Do Q\n",
                     resources);
            QPDFWriter writer(pdf, input.c_str());
            writer.setStreamDataMode(qpdf_s_compress);
            writer.write();
        }
        const auto output = dir.path() / "small.pdf";
        ASSERT_EQ(convertservice::compress_pdf(input, {}, false, 75, output).value, 0);
        EXPECT_TRUE(qpdf_check(output));
        QPDF pdf;
        pdf.processFile(output.c_str());
        auto image = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getImages().at("/Im1");
        EXPECT_TRUE(image.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"));
        ASSERT_EQ(image.getDict().getKey("/Width").getIntValue(), expected_width);
        const auto decoded = image.getStreamData(qpdf_dl_all);
        const auto expected = expected_width == kWidth ? pixels : quarter_size(pixels);
        ASSERT_EQ(decoded->getSize(), expected.size());
        EXPECT_GE(psnr(expected, decoded->getBuffer()), 30.0);
    }
}

TEST(Compression, PngPredictorsDecodeToTheSamplesGiven) {
    // Rows that each filter suits: flat, a ramp across, a ramp down, noise; grey and colour.
    for (const int colors : {1, 3}) {
        SCOPED_TRACE(colors);
        const int columns = 37;
        const int rows = 40;
        std::vector<unsigned char> samples(static_cast<std::size_t>(columns) * rows * colors);
        const auto noise = random_bytes(samples.size(), 3);
        for (int y = 0; y < rows; ++y)
            for (int i = 0; i < columns * colors; ++i) {
                const auto at = static_cast<std::size_t>(y * columns * colors + i);
                const int kind = y % 4;
                samples[at] = static_cast<unsigned char>(kind == 0   ? 77
                                                         : kind == 1 ? i * 7
                                                         : kind == 2 ? y * 5 + i % colors
                                                                     : noise[at]);
            }
        auto flate = convertservice::flate_image_samples(samples.data(), samples.size(), columns,
                                                         colors, 8, true);
        ASSERT_TRUE(flate.decode_parms.isDictionary());
        QPDF pdf;
        pdf.emptyPDF();
        auto stream = QPDFObjectHandle::newStream(&pdf);
        stream.replaceStreamData(flate.data, QPDFObjectHandle::newName("/FlateDecode"),
                                 flate.decode_parms);
        const auto decoded = stream.getStreamData(qpdf_dl_generalized);
        ASSERT_EQ(decoded->getSize(), samples.size());
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), decoded->getBuffer()));
    }
}

TEST(Compression, StreamsAtFlatesBestLevelNeverGrowAndObjectsArePacked) {
    test_support::temp_dir dir;
    const auto input = dir.path() / "text.pdf";
    std::string content;
    for (int line = 0; line < 400; ++line)
        content += "BT /F1 9 Tf 20 " + std::to_string(180 - line % 40 * 4) + " Td (line " +
                   std::to_string(line * 7919 % 1000) + " of the listing) Tj ET\n";
    {
        QPDF pdf;
        pdf.emptyPDF();
        for (int page = 0; page < 30; ++page)
            add_page(
                pdf, content + std::to_string(page) + " 0 0 RG 0 0 m 9 9 l S\n",
                QPDFObjectHandle::parse(
                    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>"));
        const convertservice::flate_level best(9);
        QPDFWriter writer(pdf, input.c_str());
        writer.setStreamDataMode(qpdf_s_compress);
        writer.write();
    }
    const auto output = dir.path() / "packed.pdf";
    ASSERT_EQ(convertservice::compress_pdf(input, {}, false, 75, output).value, 0);
    EXPECT_TRUE(qpdf_check(output));
    EXPECT_LT(fs::file_size(output), fs::file_size(input));

    const auto content_sizes = [](const fs::path& file) {
        QPDF pdf;
        pdf.processFile(file.c_str());
        std::vector<std::size_t> sizes;
        bool packed = false;
        for (auto& object : pdf.getAllObjects())
            packed = packed || (object.isStream() &&
                                object.getDict().getKey("/Type").isNameAndEquals("/ObjStm"));
        for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
            sizes.push_back(
                page.getObjectHandle().getKey("/Contents").getRawStreamData()->getSize());
        return std::make_pair(packed, sizes);
    };
    const auto [packed_before, before] = content_sizes(input);
    const auto [packed_after, after] = content_sizes(output);
    EXPECT_FALSE(packed_before);
    EXPECT_TRUE(packed_after);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t p = 0; p < before.size(); ++p)
        EXPECT_LE(after[p], before[p]) << "page " << p + 1;
}

TEST(Compression, AJpegKeptAsItIsGetsItsOwnHuffmanTablesAndTheSamePixels) {
    // Quality 95 in the advanced mode re-encodes larger than this quality-75 JPEG: it is kept.
    test_support::temp_dir dir;
    const auto input = dir.path() / "jpeg.pdf";
    const auto pixels = photo_pixels();
    {
        QPDF pdf;
        pdf.emptyPDF();
        auto image = image_stream(pdf, kWidth, kHeight, 3, pixels);
        Pl_Buffer buffer("jpeg");
        Pl_DCT dct("dct", &buffer, kWidth, kHeight, 3, JCS_RGB);
        dct.write(pixels.data(), pixels.size());
        dct.finish();
        image.replaceStreamData(buffer.getBufferSharedPointer(),
                                QPDFObjectHandle::newName("/DCTDecode"),
                                QPDFObjectHandle::newNull());
        auto resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
        resources.getKey("/XObject").replaceKey("/Im1", image);
        add_page(pdf, "q 1800 0 0 1200 0 0 cm /Im1 Do Q\n", resources);
        QPDFWriter writer(pdf, input.c_str());
        writer.write();
    }
    const auto image_of = [](QPDF& pdf) {
        return QPDFPageDocumentHelper(pdf).getAllPages().at(0).getImages().at("/Im1");
    };
    QPDF before;
    before.processFile(input.c_str());
    auto original = image_of(before);
    const auto output = dir.path() / "optimized.pdf";

    ASSERT_EQ(convertservice::compress_pdf(input, {}, true, 95, output).value, 0);
    EXPECT_TRUE(qpdf_check(output));
    QPDF after;
    after.processFile(output.c_str());
    auto optimized = image_of(after);
    EXPECT_TRUE(optimized.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"));
    EXPECT_LT(optimized.getRawStreamData()->getSize(), original.getRawStreamData()->getSize());
    const auto want = original.getStreamData(qpdf_dl_all);
    const auto got = optimized.getStreamData(qpdf_dl_all);
    ASSERT_EQ(got->getSize(), want->getSize());
    EXPECT_EQ(std::memcmp(got->getBuffer(), want->getBuffer(), want->getSize()), 0);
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

#include "documents.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>

#include "convertservice/image_writers.h"
#include "mupdf_session.h"
#include "pdf_writer.h"
#include "platform/child_process.h"
#include "platform/encoding.h"
#include "service_link/service_codes.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

// A black square in the middle of a clear picture (RGB with alpha, premultiplied). Runs inside
// mupdf_session::run.
fz_pixmap* clear_picture_with_square(engines_test::mupdf_session& s, int w, int h) {
    fz_context* ctx = s.ctx();
    fz_pixmap* pix = s.keep(fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 1));
    unsigned char* samples = fz_pixmap_samples(ctx, pix);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = samples + (static_cast<std::size_t>(y) * w + x) * 4;
            const bool inside = x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4;
            p[0] = p[1] = p[2] = 0;
            p[3] = inside ? 255 : 0;
        }
    return pix;
}

std::uint32_t big32(const std::string& b, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<unsigned char>(b[at + 3]);
}

std::uint32_t little(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

image_size jpeg_size(const std::string& b) {
    std::size_t at = 2;
    while (at + 9 < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(b[at + 1]);
        const std::size_t length =
            (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            const int h = (static_cast<unsigned char>(b[at + 5]) << 8) |
                          static_cast<unsigned char>(b[at + 6]);
            const int w = (static_cast<unsigned char>(b[at + 7]) << 8) |
                          static_cast<unsigned char>(b[at + 8]);
            return {w, h};
        }
        at += 2 + length;
    }
    return {};
}

// pdftotext's text of a PDF; none when it fails.
std::optional<std::string> poppler_text(const fs::path& pdf, const std::string& password) {
    const fs::path out = pdf.string() + ".check.txt";
    std::vector<std::string> args;
    if (!password.empty())
        args = {"-upw", password};
    args.insert(args.end(), {pdf.string(), out.string()});
    if (run_tool("pdftotext", args) != 0)
        return std::nullopt;
    std::string text = read_bytes(out);
    fs::remove(out);
    return text;
}

image_size tiff_size(const std::string& b) {
    const std::uint32_t ifd = little(b, 4, 4);
    const std::uint32_t count = little(b, ifd, 2);
    image_size size;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t e = ifd + 2 + i * 12;
        const auto tag = little(b, e, 2);
        const auto type = little(b, e + 2, 2);
        const auto value = type == 3 ? little(b, e + 8, 2) : little(b, e + 8, 4);
        if (tag == 256)
            size.width = static_cast<int>(value);
        if (tag == 257)
            size.height = static_cast<int>(value);
    }
    return size;
}

} // namespace

engines_test::page_content text_page(const std::vector<text_line>& lines) {
    engines_test::page_content page;
    for (const auto& l : lines)
        page.text_at(l.x, l.y, 14, l.text);
    return page;
}

void write_scanned_pdf(const fs::path& file, int pages) {
    engines_test::write_pdf(
        file, std::vector<engines_test::page_content>(static_cast<std::size_t>(pages),
                                                      engines_test::page_content().scan()));
}

void write_locked_copy(const fs::path& pdf, const fs::path& copy) {
    if (run_tool("qpdf",
                 {"--encrypt", "user", "owner", "256", "--", pdf.string(), copy.string()}) != 0)
        throw std::runtime_error("qpdf cannot encrypt " + pdf.string());
}

void write_transparent_png(const fs::path& file, int w, int h) {
    engines_test::mupdf_session s;
    s.run("writing " + file.string(), [&](fz_context* ctx) {
        fz_save_pixmap_as_png(ctx, clear_picture_with_square(s, w, h), file.c_str());
    });
}

void write_jpeg(const fs::path& file, int w, int h) {
    auto out = convertservice::make_image_writer(FORMAT_JPG, file, 85);
    if (!out->begin(w, h, 72))
        throw std::runtime_error("cannot make a JPEG");
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[x * 3] = static_cast<unsigned char>(x % 256);
            row[x * 3 + 1] = static_cast<unsigned char>(y % 256);
            row[x * 3 + 2] = 128;
        }
        out->write_row(row.data());
    }
    if (!out->finish())
        throw std::runtime_error("cannot finish a JPEG");
}

image_size read_image_size(const fs::path& file) {
    const std::string b = read_bytes(file);
    if (b.size() > 24 && b.compare(1, 3, "PNG") == 0)
        return {static_cast<int>(big32(b, 16)), static_cast<int>(big32(b, 20))};
    if (b.size() > 4 && static_cast<unsigned char>(b[0]) == 0xFF &&
        static_cast<unsigned char>(b[1]) == 0xD8)
        return jpeg_size(b);
    if (b.size() > 26 && b.compare(0, 2, "BM") == 0)
        return {static_cast<int>(little(b, 18, 4)), std::abs(static_cast<int>(little(b, 22, 4)))};
    if (b.size() > 8 && b.compare(0, 2, "II") == 0)
        return tiff_size(b);
    return {};
}

rgb pixel_at(const fs::path& image, int x, int y) {
    engines_test::mupdf_session s;
    rgb value{};
    s.run("decoding " + image.string(), [&](fz_context* ctx) {
        fz_image* picture = s.keep(fz_new_image_from_file(ctx, image.c_str()));
        fz_pixmap* raw =
            s.keep(fz_get_pixmap_from_image(ctx, picture, nullptr, nullptr, nullptr, nullptr));
        fz_pixmap* pix = s.keep(fz_convert_pixmap(ctx, raw, fz_device_rgb(ctx), nullptr, nullptr,
                                                  fz_default_color_params, 0));
        const unsigned char* p = fz_pixmap_samples(ctx, pix) +
                                 static_cast<std::size_t>(y) * fz_pixmap_stride(ctx, pix) + x * 3;
        value = {p[0], p[1], p[2]};
    });
    return value;
}

int run_tool(const std::string& tool, const std::vector<std::string>& args) {
    std::vector<std::string> gbk; // the process starter takes the program's own text
    for (const auto& a : args)
        gbk.push_back(platform::utf8_to_gbk(a));
    try {
        return platform::child_process::start("/usr/bin/" + tool, gbk)->wait().code;
    } catch (const std::exception&) {
        return -1;
    }
}

std::string pdf_text(const fs::path& pdf, const std::string& password) {
    return poppler_text(pdf, password).value_or("");
}

bool qpdf_check(const fs::path& pdf, const std::string& password) {
    std::vector<std::string> args{"--check", pdf.string()};
    if (!password.empty())
        args.insert(args.begin(), "--password=" + password);
    return run_tool("qpdf", args) == 0;
}

int poppler_pages(const fs::path& pdf, const std::string& password) {
    // pdftotext ends every page with a form feed.
    const auto text = poppler_text(pdf, password);
    return text ? static_cast<int>(std::count(text->begin(), text->end(), '\f')) : -1;
}

std::string random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace convertservice_test

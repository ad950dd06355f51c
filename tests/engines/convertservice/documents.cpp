#include "documents.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "mupdf_page_writer.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "convertservice/image_writers.h"
#include "platform/child_process.h"
#include "platform/encoding.h"
#include "service_link/service_codes.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

struct context {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    context() { fz_register_document_handlers(ctx); }
    ~context() { fz_drop_context(ctx); }
};

fz_pixmap* grey_picture(fz_context* ctx, int w, int h, int alpha) {
    fz_pixmap* pix =
        fz_new_pixmap(ctx, alpha ? fz_device_rgb(ctx) : fz_device_gray(ctx), w, h, nullptr, alpha);
    unsigned char* s = fz_pixmap_samples(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = s + (static_cast<std::size_t>(y) * w + x) * n;
            if (alpha) {
                const bool inside = x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4;
                p[0] = p[1] = p[2] = 0;
                p[3] = inside ? 255 : 0; // premultiplied: black opaque inside, clear outside
            } else {
                p[0] = static_cast<unsigned char>((x + y) % 256);
            }
        }
    return pix;
}

// No destructors here: MuPDF may unwind.
bool make_scanned(fz_context* ctx, const char* path, int pages) {
    pdf_document* doc = nullptr;
    fz_pixmap* pix = nullptr;
    fz_image* image = nullptr;
    bool ok = true;
    fz_var(doc);
    fz_var(pix);
    fz_var(image);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        pix = grey_picture(ctx, 200, 280, 0);
        image = fz_new_image_from_pixmap(ctx, pix, nullptr);
        for (int i = 0; i < pages; ++i) {
            pdf_obj* ref = pdf_add_image(ctx, doc, image);
            pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
            pdf_obj* xobjects = pdf_dict_puts_dict(ctx, resources, "XObject", 1);
            pdf_dict_puts_drop(ctx, xobjects, "Im0", ref);
            engines_test::append_a4_page(ctx, doc, resources, "q 595 0 0 842 0 0 cm /Im0 Do Q");
            pdf_drop_obj(ctx, resources);
        }
        pdf_write_options options = pdf_default_write_options;
        pdf_save_document(ctx, doc, path, &options);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pix);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

bool save_png(fz_context* ctx, const char* path, int w, int h) {
    fz_pixmap* pix = nullptr;
    bool ok = true;
    fz_var(pix);
    fz_try(ctx) {
        pix = grey_picture(ctx, w, h, 1);
        fz_save_pixmap_as_png(ctx, pix, path);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

fz_pixmap* load(fz_context* ctx, const char* path) {
    fz_image* image = nullptr;
    fz_pixmap* pix = nullptr;
    fz_var(image);
    fz_var(pix);
    fz_try(ctx) {
        image = fz_new_image_from_file(ctx, path);
        fz_pixmap* raw = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
        pix = fz_convert_pixmap(ctx, raw, fz_device_rgb(ctx), nullptr, nullptr,
                                fz_default_color_params, 0);
        fz_drop_pixmap(ctx, raw);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
    }
    fz_catch(ctx) {
        pix = nullptr;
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

std::string text_page(const std::vector<text_line>& lines) {
    std::string content;
    for (const auto& l : lines)
        content += "BT /F1 14 Tf " + std::to_string(l.x) + " " + std::to_string(l.y) + " Td (" +
                   l.text + ") Tj ET\n";
    return content;
}

void write_scanned_pdf(const fs::path& file, int pages) {
    context c;
    if (!make_scanned(c.ctx, file.c_str(), pages))
        throw std::runtime_error("cannot make a scanned PDF");
}

void write_transparent_png(const fs::path& file, int w, int h) {
    context c;
    if (!save_png(c.ctx, file.c_str(), w, h))
        throw std::runtime_error("cannot make a PNG");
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
    context c;
    fz_pixmap* pix = load(c.ctx, image.c_str());
    if (pix == nullptr)
        throw std::runtime_error("cannot decode " + image.string());
    const unsigned char* p = fz_pixmap_samples(c.ctx, pix) +
                             static_cast<std::size_t>(y) * fz_pixmap_stride(c.ctx, pix) + x * 3;
    const rgb value{p[0], p[1], p[2]};
    fz_drop_pixmap(c.ctx, pix);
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
    const fs::path out = pdf.string() + ".check.txt";
    std::vector<std::string> args;
    if (!password.empty())
        args = {"-upw", password};
    args.insert(args.end(), {pdf.string(), out.string()});
    if (run_tool("pdftotext", args) != 0)
        return {};
    std::string text = read_bytes(out);
    fs::remove(out);
    return text;
}

bool qpdf_check(const fs::path& pdf, const std::string& password) {
    std::vector<std::string> args{"--check", pdf.string()};
    if (!password.empty())
        args.insert(args.begin(), "--password=" + password);
    return run_tool("qpdf", args) == 0;
}

int poppler_pages(const fs::path& pdf, const std::string& password) {
    // Counted by poppler: pdftotext ends every page with a form feed.
    const fs::path out = pdf.string() + ".pages.txt";
    std::vector<std::string> args;
    if (!password.empty())
        args = {"-upw", password};
    args.insert(args.end(), {pdf.string(), out.string()});
    if (run_tool("pdftotext", args) != 0)
        return -1;
    const std::string text = read_bytes(out);
    fs::remove(out);
    return static_cast<int>(std::count(text.begin(), text.end(), '\f'));
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace convertservice_test

#include "sample_pdf.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <zip.h>

#include "mupdf_page_writer.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace pdf2office_test {
namespace {

constexpr double kPageHeight = 842;

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::string escaped(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// MuPDF unwinds with longjmp: nothing here holds an object with a destructor across its calls.
bool make(fz_context* ctx, const char* path, const std::string* pages, size_t count,
          const char* password) {
    pdf_document* doc = nullptr;
    fz_font* fonts[5] = {};
    fz_pixmap* pixels = nullptr;
    fz_image* image = nullptr;
    pdf_obj* image_ref = nullptr;
    bool ok = true;
    fz_var(pixels);
    fz_var(image);
    fz_var(image_ref);
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        fonts[0] = fz_new_base14_font(ctx, "Helvetica");
        fonts[1] = fz_new_base14_font(ctx, "Helvetica-Bold");
        fonts[2] = fz_new_base14_font(ctx, "Helvetica-Oblique");
        fonts[3] = fz_new_cjk_font(ctx, FZ_ADOBE_GB);
        fonts[4] = fz_new_base14_font(ctx, "Courier");
        pdf_obj* refs[5];
        for (int f : {0, 1, 2, 4})
            refs[f] = pdf_add_simple_font(ctx, doc, fonts[f], PDF_SIMPLE_ENCODING_LATIN);
        refs[3] = pdf_add_cjk_font(ctx, doc, fonts[3], FZ_ADOBE_GB, 0, 0);
        pixels = fz_new_pixmap(ctx, fz_device_rgb(ctx), 16, 8, nullptr, 0);
        for (int i = 0; i < 16 * 8 * 3; ++i)
            pixels->samples[i] = static_cast<unsigned char>(i * 5);
        image = fz_new_image_from_pixmap(ctx, pixels, nullptr);
        image_ref = pdf_add_image(ctx, doc, image);
        for (size_t i = 0; i < count; ++i) {
            pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
            pdf_obj* font_dict = pdf_dict_puts_dict(ctx, resources, "Font", 5);
            const char* names[5] = {"F1", "F2", "F3", "F4", "F5"};
            for (int f = 0; f < 5; ++f)
                pdf_dict_puts(ctx, font_dict, names[f], refs[f]);
            pdf_obj* xobjects = pdf_dict_puts_dict(ctx, resources, "XObject", 1);
            pdf_dict_puts(ctx, xobjects, "Im1", image_ref);
            engines_test::append_a4_page(ctx, doc, resources, pages[i]);
            pdf_drop_obj(ctx, resources);
        }
        for (int f = 0; f < 5; ++f)
            pdf_drop_obj(ctx, refs[f]);
        pdf_write_options options = pdf_default_write_options;
        if (password[0] != '\0') {
            options.do_encrypt = PDF_ENCRYPT_AES_256;
            std::strncpy(options.upwd_utf8, password, sizeof options.upwd_utf8 - 1);
            std::strncpy(options.opwd_utf8, "owner-of-the-test", sizeof options.opwd_utf8 - 1);
        }
        pdf_save_document(ctx, doc, path, &options);
    }
    fz_always(ctx) {
        for (auto* font : fonts)
            fz_drop_font(ctx, font);
        pdf_drop_obj(ctx, image_ref);
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pixels);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

} // namespace

page_content& page_content::text(double x, double top, double size, const std::string& ascii,
                                 const char* font, double char_spacing) {
    stream_ += "BT /" + std::string(font) + " " + number(size) + " Tf " + number(char_spacing) +
               " Tc " + number(x) + " " + number(kPageHeight - top - size) + " Td (" +
               escaped(ascii) + ") Tj ET\n";
    return *this;
}

page_content& page_content::cjk(double x, double top, double size, const std::u16string& text) {
    stream_ += "BT /F4 " + number(size) + " Tf 0 Tc " + number(x) + " " +
               number(kPageHeight - top - size) + " Td <";
    for (char16_t c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
        stream_ += hex;
    }
    stream_ += "> Tj ET\n";
    return *this;
}

page_content& page_content::image(double x, double top, double w, double h) {
    stream_ += "q " + number(w) + " 0 0 " + number(h) + " " + number(x) + " " +
               number(kPageHeight - top - h) + " cm /Im1 Do Q\n";
    return *this;
}

page_content& page_content::rect(double x, double top, double w, double h) {
    stream_ += "0.8 w " + number(x) + " " + number(kPageHeight - top - h) + " " + number(w) + " " +
               number(h) + " re S\n";
    return *this;
}

page_content& page_content::hline(double x0, double x1, double top) {
    stream_ += "0.8 w " + number(x0) + " " + number(kPageHeight - top) + " m " + number(x1) + " " +
               number(kPageHeight - top) + " l S\n";
    return *this;
}

page_content& page_content::vline(double x, double top0, double top1) {
    stream_ += "0.8 w " + number(x) + " " + number(kPageHeight - top0) + " m " + number(x) + " " +
               number(kPageHeight - top1) + " l S\n";
    return *this;
}

void write_pdf(const std::filesystem::path& file, const std::vector<page_content>& pages,
               const pdf_options& options) {
    std::vector<std::string> streams;
    for (const auto& p : pages)
        streams.push_back(p.stream());
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr)
        throw std::runtime_error("no MuPDF context");
    const bool ok =
        make(ctx, file.c_str(), streams.data(), streams.size(), options.user_password.c_str());
    fz_drop_context(ctx);
    if (!ok)
        throw std::runtime_error("MuPDF could not write " + file.string());
}

std::string zip_member(const std::filesystem::path& archive, const std::string& name) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (z == nullptr)
        return {};
    std::string out;
    zip_stat_t stat;
    if (zip_stat(z, name.c_str(), 0, &stat) == 0) {
        if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
            out.resize(stat.size);
            if (zip_fread(f, out.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                out.clear();
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

std::vector<std::string> zip_names(const std::filesystem::path& archive) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> names;
    if (z == nullptr)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.emplace_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_close(z);
    return names;
}

size_t count_of(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace pdf2office_test

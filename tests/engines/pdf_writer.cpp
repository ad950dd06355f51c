/*
 * Writes multi-page A4 test PDFs from page_content descriptions and makes truncated copies of
 * PDFs. write_pdf opens one mupdf_session run, creates a document and appends each page.
 * page_resources asks resource for every font or picture the page uses. resource makes fonts and
 * the gradient once per document and caches them in document::shared, while each page that uses
 * the scan gets a new image object from one shared picture. save encrypts only when a user
 * password is given.
 */
#include "pdf_writer.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "mupdf_session.h"

namespace engines_test {
namespace {

// Everything below runs inside mupdf_session::run: nothing here holds an object with a
// destructor across a MuPDF call.

struct document {
    mupdf_session& session;
    pdf_document* doc;
    // Indexed by pdf_resource's value; zeroed in write_pdf, so null means not made yet.
    pdf_obj* shared[kPdfResources]; // made on first use; the scan picture is made per page
    fz_image* scan_picture;
};

// Fills a picture from arithmetic alone: grey pixels take (x + y) mod 256, so (10, 20) is 30;
// colour bytes take five times their index cut to a byte, so RGB pixel (1, 0) is 15, 20, 25.
fz_image* gradient_picture(mupdf_session& s, fz_colorspace* space, int w, int h) {
    fz_context* ctx = s.ctx();
    fz_pixmap* pixels = s.keep(fz_new_pixmap(ctx, space, w, h, nullptr, 0));
    unsigned char* samples = fz_pixmap_samples(ctx, pixels);
    const int n = fz_pixmap_components(ctx, pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c) {
                const int i = (y * w + x) * n + c;
                // colour: a ramp through the bytes; grey: diagonal bands
                samples[i] = static_cast<unsigned char>(n == 1 ? (x + y) % 256 : i * 5);
            }
    return s.keep(fz_new_image_from_pixmap(ctx, pixels, nullptr));
}

pdf_obj* add_font(const document& d, pdf_resource font) {
    fz_context* ctx = d.session.ctx();
    // CJK text gets an Adobe-GB CJK font; every other font is a base-14 font with Latin encoding,
    // picked by the resource's value as an index.
    if (font == pdf_resource::cjk) {
        fz_font* cjk = d.session.keep(fz_new_cjk_font(ctx, FZ_ADOBE_GB));
        return d.session.keep(pdf_add_cjk_font(ctx, d.doc, cjk, FZ_ADOBE_GB, 0, 0));
    }
    static const char* const base14[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                         nullptr, "Courier"};
    fz_font* simple = d.session.keep(fz_new_base14_font(ctx, base14[static_cast<int>(font)]));
    return d.session.keep(pdf_add_simple_font(ctx, d.doc, simple, PDF_SIMPLE_ENCODING_LATIN));
}

pdf_obj* resource(document& d, pdf_resource r) {
    fz_context* ctx = d.session.ctx();
    // pdf_add_image runs on each request, so each page gets its own image object, though the
    // pixels are made once per document.
    if (r == pdf_resource::scan) {
        if (d.scan_picture == nullptr)
            d.scan_picture = gradient_picture(d.session, fz_device_gray(ctx), 200, 280);
        return d.session.keep(pdf_add_image(ctx, d.doc, d.scan_picture));
    }
    pdf_obj*& shared = d.shared[static_cast<int>(r)];
    // Fonts and the gradient are added once, and the same object goes into every page that uses
    // them.
    if (shared == nullptr)
        shared = r == pdf_resource::gradient
                     ? d.session.keep(pdf_add_image(
                           ctx, d.doc, gradient_picture(d.session, fz_device_rgb(ctx), 16, 8)))
                     : add_font(d, r);
    return shared;
}

pdf_obj* page_resources(document& d, const page_content& page) {
    // Resource names in pdf_resource order; the page streams refer to these names.
    static const char* const names[kPdfResources] = {"F1", "F2", "F3", "F4", "F5", "Im1", "Im0"};
    fz_context* ctx = d.session.ctx();
    pdf_obj* resources = d.session.keep(pdf_new_dict(ctx, d.doc, 2));
    for (int i = 0; i < kPdfResources; ++i) {
        const auto r = static_cast<pdf_resource>(i);
        if (!page.uses(r))
            continue;
        // Pictures go under /XObject and fonts under /Font; each subdictionary is made on first
        // need, so a page with no pictures has no /XObject entry.
        const bool picture = r == pdf_resource::gradient || r == pdf_resource::scan;
        const char* kind = picture ? "XObject" : "Font";
        pdf_obj* dict = pdf_dict_gets(ctx, resources, kind);
        if (dict == nullptr)
            dict = pdf_dict_puts_dict(ctx, resources, kind, 4);
        pdf_dict_puts(ctx, dict, names[i], resource(d, r));
    }
    return resources;
}

void append_a4_page(document& d, const page_content& page) {
    fz_context* ctx = d.session.ctx();
    const std::string& content = page.stream();
    // Copies the stream's bytes, so the buffer does not depend on the page_content's string.
    fz_buffer* contents = d.session.keep(fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size()));
    // 595 by 842 points is A4; -1 appends the page after those already inserted.
    pdf_obj* page_object = d.session.keep(pdf_add_page(ctx, d.doc, fz_make_rect(0, 0, 595, 842), 0,
                                                       page_resources(d, page), contents));
    pdf_insert_page(ctx, d.doc, -1, page_object);
}

void save(fz_context* ctx, pdf_document* doc, const char* path, const pdf_options& options) {
    pdf_write_options write = pdf_default_write_options;
    // No user password means no encryption, and the owner password then goes unused.
    if (!options.user_password.empty()) {
        write.do_encrypt = PDF_ENCRYPT_AES_256;
        // strncpy stops one byte short of each field, keeping room for the terminator; longer
        // passwords are cut.
        std::strncpy(write.upwd_utf8, options.user_password.c_str(), sizeof write.upwd_utf8 - 1);
        std::strncpy(write.opwd_utf8, options.owner_password.c_str(), sizeof write.opwd_utf8 - 1);
    }
    pdf_save_document(ctx, doc, path, &write);
}

} // namespace

void write_pdf(const std::filesystem::path& file, const std::vector<page_content>& pages,
               const pdf_options& options) {
    mupdf_session session;
    session.run("writing " + file.string(), [&](fz_context* ctx) {
        // Starts with no shared resources and no scan picture.
        document d{session, session.keep(pdf_create_document(ctx)), {}, nullptr};
        for (const auto& page : pages)
            append_a4_page(d, page);
        save(ctx, d.doc, file.c_str(), options);
    });
}

void write_truncated_copy(const std::filesystem::path& pdf, const std::filesystem::path& copy) {
    std::ifstream in(pdf, std::ios::binary);
    const std::string whole(std::istreambuf_iterator<char>(in), {});
    if (whole.empty())
        throw std::runtime_error("nothing to truncate in " + pdf.string());
    std::ofstream out(copy, std::ios::binary);
    // Keeps the first third, rounded down: 9000 bytes leave 3000.
    out << whole.substr(0, whole.size() / 3);
    // Checking the flush catches a write that failed.
    if (!out.flush())
        throw std::runtime_error("cannot write " + copy.string());
}

} // namespace engines_test

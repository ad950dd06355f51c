#include "pdf_content_fixture.h"

#include <stdexcept>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace engines_test {
namespace {

// MuPDF unwinds with longjmp: nothing in these functions may have a destructor.
bool make(fz_context* ctx, const char* path, const std::string* pages, size_t count) {
    pdf_document* doc = nullptr;
    fz_font* font = nullptr;
    bool ok = true;
    fz_var(doc);
    fz_var(font);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        font = fz_new_base14_font(ctx, "Helvetica");
        pdf_obj* font_ref = pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
        for (size_t i = 0; i < count; ++i) {
            pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
            pdf_obj* fonts = pdf_dict_puts_dict(ctx, resources, "Font", 1);
            pdf_dict_puts(ctx, fonts, "F1", font_ref);
            fz_buffer* contents = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(pages[i].data()), pages[i].size());
            pdf_obj* page =
                pdf_add_page(ctx, doc, fz_make_rect(0, 0, 595, 842), 0, resources, contents);
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
            fz_drop_buffer(ctx, contents);
            pdf_drop_obj(ctx, resources);
        }
        pdf_drop_obj(ctx, font_ref);
        pdf_write_options options = pdf_default_write_options;
        pdf_save_document(ctx, doc, path, &options);
    }
    fz_always(ctx) {
        fz_drop_font(ctx, font);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

bool render(fz_context* ctx, const char* pdf, const char* png, int dpi) {
    fz_document* doc = nullptr;
    fz_pixmap* pixmap = nullptr;
    bool ok = true;
    fz_var(doc);
    fz_var(pixmap);
    fz_var(ok);
    fz_try(ctx) {
        doc = &pdf_open_document(ctx, pdf)->super;
        const float zoom = static_cast<float>(dpi) / 72;
        pixmap = fz_new_pixmap_from_page_number(ctx, doc, 0, fz_scale(zoom, zoom),
                                                fz_device_gray(ctx), 0);
        fz_save_pixmap_as_png(ctx, pixmap, png);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

int count(fz_context* ctx, const char* pdf) {
    pdf_document* doc = nullptr;
    int pages = -1;
    fz_var(doc);
    fz_var(pages);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, pdf);
        pages = pdf_count_pages(ctx, doc);
    }
    fz_always(ctx) {
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        pages = -1;
    }
    return pages;
}

template <class Work>
void with_context(const std::string& what, Work work) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr)
        throw std::runtime_error("no MuPDF context");
    const bool ok = work(ctx);
    fz_drop_context(ctx);
    if (!ok)
        throw std::runtime_error("MuPDF failed: " + what);
}

} // namespace

void write_pdf(const std::filesystem::path& file, const std::vector<std::string>& pages) {
    with_context(file.string(), [&](fz_context* ctx) {
        return make(ctx, file.c_str(), pages.data(), pages.size());
    });
}

void render_png(const std::filesystem::path& pdf, const std::filesystem::path& png, int dpi) {
    with_context(png.string(),
                 [&](fz_context* ctx) { return render(ctx, pdf.c_str(), png.c_str(), dpi); });
}

int count_pages(const std::filesystem::path& pdf) {
    int pages = -1;
    with_context(pdf.string(), [&](fz_context* ctx) {
        pages = count(ctx, pdf.c_str());
        return true;
    });
    return pages;
}

} // namespace engines_test

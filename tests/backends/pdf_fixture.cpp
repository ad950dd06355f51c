#include "pdf_fixture.h"

#include <cstring>
#include <stdexcept>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace backends_test {
namespace {

// Returns false when MuPDF threw; nothing here may have a destructor (MuPDF unwinds by longjmp).
bool make(fz_context* ctx, const char* path, int pages, const char* password) {
    pdf_document* doc = nullptr;
    bool ok = true;
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        for (int i = 0; i < pages; ++i) {
            pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
            pdf_obj* page =
                pdf_add_page(ctx, doc, fz_make_rect(0, 0, 595, 842), 0, resources, nullptr);
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, resources);
        }
        pdf_write_options options = pdf_default_write_options;
        if (password[0] != '\0') {
            options.do_encrypt = PDF_ENCRYPT_AES_256;
            std::strncpy(options.upwd_utf8, password, sizeof options.upwd_utf8 - 1);
            std::strncpy(options.opwd_utf8, "owner", sizeof options.opwd_utf8 - 1);
            options.permissions = -1;
        }
        pdf_save_document(ctx, doc, path, &options);
    }
    fz_always(ctx) {
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

} // namespace

void write_pdf(const std::filesystem::path& file, int pages, const std::string& user_password) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr)
        throw std::runtime_error("no MuPDF context");
    const bool ok = make(ctx, file.c_str(), pages, user_password.c_str());
    fz_drop_context(ctx);
    if (!ok)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace backends_test

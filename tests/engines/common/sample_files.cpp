/*
 * Writes the small sample files used by the MuPDF tests with MuPDF itself. Each writer creates its
 * own quiet context, does all its MuPDF work inside one mupdf_attempt, releases what it made
 * whether or not that succeeded, then throws with the context's last error on failure. The PDF
 * writer adds empty A4 pages one after another and, when given a user password, saves with AES-256
 * and a fixed owner password.
 */
#include "sample_files.h"

#include <cstring>
#include <stdexcept>

#include "common/mupdf_context.h"
#include "common/mupdf_handles.h"

namespace engine_common_test {
namespace {

// Called only inside mupdf_attempt, where a MuPDF error leaves through the attempt. The empty
// content buffer gives a blank page, appended at the end of the document.
void add_a4_page(fz_context* ctx, pdf_document* doc) noexcept {
    pdf_obj* resources = pdf_new_dict(ctx, doc, 0);
    fz_buffer* contents = fz_new_buffer(ctx, 8);
    pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 595, 842), 0, resources, contents);
    pdf_insert_page(ctx, doc, -1, page);
    // The page is in the tree now, so this function's own references are dropped.
    pdf_drop_obj(ctx, page);
    fz_drop_buffer(ctx, contents);
    pdf_drop_obj(ctx, resources);
}

// An empty password leaves the defaults, so the file is saved unencrypted.
pdf_write_options write_options(const std::string& user_password) {
    pdf_write_options options = pdf_default_write_options;
    if (!user_password.empty()) {
        options.do_encrypt = PDF_ENCRYPT_AES_256;
        // At most size - 1 bytes are copied, so the last byte of each field stays as the defaults
        // left it.
        std::strncpy(options.upwd_utf8, user_password.c_str(), sizeof options.upwd_utf8 - 1);
        std::strncpy(options.opwd_utf8, "owner-of-the-test", sizeof options.opwd_utf8 - 1);
    }
    return options;
}

} // namespace

void write_pdf(const std::filesystem::path& file, int pages, const std::string& user_password) {
    const engine::mupdf_context context;
    fz_context* ctx = context.get();
    const pdf_write_options options = write_options(user_password);
    pdf_document* doc = nullptr;
    // A null context counts as a failure without starting the attempt.
    const bool ok = ctx != nullptr && engine::mupdf_attempt(ctx, [&]() noexcept {
                        doc = pdf_create_document(ctx);
                        for (int i = 0; i < pages; ++i)
                            add_a4_page(ctx, doc);
                        pdf_save_document(ctx, doc, file.c_str(), &options);
                    });
    // The document is dropped on success and on failure alike, so one that failed part way is
    // still released.
    if (ctx != nullptr)
        pdf_drop_document(ctx, doc);
    if (!ok)
        throw std::runtime_error("the test PDF cannot be written: " + context.last_error());
}

void write_png(const std::filesystem::path& file) {
    const engine::mupdf_context context;
    fz_context* ctx = context.get();
    fz_pixmap* pixmap = nullptr;
    const bool ok = ctx != nullptr && engine::mupdf_attempt(ctx, [&]() noexcept {
                        pixmap = fz_new_pixmap(ctx, fz_device_gray(ctx), 4, 3, nullptr, 0);
                        fz_clear_pixmap_with_value(ctx, pixmap, 128);
                        fz_save_pixmap_as_png(ctx, pixmap, file.c_str());
                    });
    if (ctx != nullptr)
        fz_drop_pixmap(ctx, pixmap);
    if (!ok)
        throw std::runtime_error("the test PNG cannot be written: " + context.last_error());
}

} // namespace engine_common_test

#include "common/mupdf_open.h"

#include "common/mupdf_context.h"

namespace engine {
namespace {

struct open_step {
    fz_document* document = nullptr;
    int pages = 0;
    bool locked = false;
};

// No destructors in here: MuPDF may longjmp through it.
void open_raw(fz_context* ctx, const char* path, document_kind kind, const char* password,
              open_step& step) noexcept {
    step.document = kind == document_kind::pdf ? &pdf_open_document(ctx, path)->super
                                               : fz_open_document(ctx, path);
    if (fz_needs_password(ctx, step.document) &&
        !fz_authenticate_password(ctx, step.document, password))
        step.locked = true;
    else
        step.pages = fz_count_pages(ctx, step.document);
}

} // namespace

opened_document open_document(fz_context* ctx, const std::filesystem::path& path,
                              document_kind kind, const std::string& password) {
    open_step step;
    const bool ok = mupdf_attempt(
        ctx, [&]() noexcept { open_raw(ctx, path.c_str(), kind, password.c_str(), step); });
    opened_document result;
    auto document = own<document_ptr>(ctx, step.document);
    if (!ok)
        result.status = fz_caught(ctx) == FZ_ERROR_MEMORY ? open_status::out_of_memory
                                                          : open_status::unreadable;
    else if (step.locked)
        result.status =
            password.empty() ? open_status::password_needed : open_status::wrong_password;
    else
        result = {open_status::opened, std::move(document), step.pages};
    return result;
}

} // namespace engine

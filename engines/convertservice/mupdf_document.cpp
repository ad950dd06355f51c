#include "convertservice/mupdf_document.h"

#include <algorithm>

namespace convertservice {
namespace {

// The service has no console; MuPDF's warnings about repaired files are not for anyone.
void quiet(void*, const char*) {}

enum class open_state { opened, damaged, needs_password, wrong_password };

// No destructors in here: MuPDF may longjmp through it.
fz_document* open_raw(fz_context* ctx, const char* path, const char* password, int* pages,
                      open_state* state) {
    fz_document* doc = nullptr;
    fz_var(doc);
    *state = open_state::damaged;
    fz_try(ctx) {
        doc = &pdf_open_document(ctx, path)->super;
        if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, password)) {
            *state = password[0] == '\0' ? open_state::needs_password : open_state::wrong_password;
        } else {
            *pages = fz_count_pages(ctx, doc);
            *state = *pages > 0 ? open_state::opened : open_state::damaged;
        }
    }
    fz_catch(ctx) {
        *state = open_state::damaged;
    }
    if (*state != open_state::opened) {
        fz_drop_document(ctx, doc);
        doc = nullptr;
    }
    return doc;
}

} // namespace

mupdf_context::mupdf_context() : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)) {
    if (ctx_ != nullptr) {
        fz_set_warning_callback(ctx_, quiet, nullptr);
        fz_set_error_callback(ctx_, quiet, nullptr);
        fz_register_document_handlers(ctx_);
    }
}

mupdf_context::~mupdf_context() {
    if (ctx_ != nullptr)
        fz_drop_context(ctx_);
}

std::string mupdf_context::last_error() const {
    return ctx_ != nullptr ? fz_caught_message(ctx_) : "the PDF engine could not start";
}

std::unique_ptr<mupdf_document> mupdf_document::open(const std::filesystem::path& path,
                                                     const std::string& password, job_result& why) {
    auto context = std::make_unique<mupdf_context>();
    if (context->get() == nullptr) {
        why = job_result::failure(engine_failure, "the PDF engine could not start");
        return nullptr;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        why = job_result::failure(input_unreadable, "the input file does not exist");
        return nullptr;
    }
    int pages = 0;
    open_state state = open_state::damaged;
    fz_document* doc = open_raw(context->get(), path.c_str(), password.c_str(), &pages, &state);
    switch (state) {
    case open_state::opened:
        return std::unique_ptr<mupdf_document>(new mupdf_document(std::move(context), doc, pages));
    case open_state::needs_password:
        why = job_result::failure(password_needed, "the document is protected by a password");
        break;
    case open_state::wrong_password:
        why = job_result::failure(wrong_password, "the password is wrong");
        break;
    case open_state::damaged:
        why = job_result::failure(input_unreadable, "the document is damaged or not readable");
        break;
    }
    return nullptr;
}

mupdf_document::~mupdf_document() {
    fz_drop_document(ctx(), doc_);
}

bool is_excluded(const std::vector<int>& excluded, int number) {
    return std::find(excluded.begin(), excluded.end(), number) != excluded.end();
}

} // namespace convertservice

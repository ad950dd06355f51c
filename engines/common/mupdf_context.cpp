#include "common/mupdf_context.h"

namespace engine {
namespace {

void quiet_callback(void*, const char*) {}

} // namespace

mupdf_context::mupdf_context(mupdf_messages messages)
    : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)) {
    if (ctx_ == nullptr)
        return;
    if (messages == mupdf_messages::quiet) {
        fz_set_warning_callback(ctx_, quiet_callback, nullptr);
        fz_set_error_callback(ctx_, quiet_callback, nullptr);
    }
    fz_context* ctx = ctx_;
    if (!mupdf_attempt(ctx, [ctx]() noexcept { fz_register_document_handlers(ctx); })) {
        fz_drop_context(ctx_);
        ctx_ = nullptr;
    }
}

mupdf_context::~mupdf_context() {
    if (ctx_ != nullptr)
        fz_drop_context(ctx_);
}

std::string mupdf_context::last_error() const {
    return ctx_ != nullptr ? fz_caught_message(ctx_) : "the PDF engine could not start";
}

} // namespace engine

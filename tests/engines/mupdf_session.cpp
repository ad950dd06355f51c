#include "mupdf_session.h"

#include <stdexcept>

namespace engines_test {

// Makes one MuPDF context; the destructor runs the kept drops and then drops the context.
mupdf_session::mupdf_session() : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)) {
    if (ctx_ == nullptr)
        throw std::runtime_error("MuPDF cannot make a context");
}

mupdf_session::~mupdf_session() {
    for (auto drop = drops_.rbegin(); drop != drops_.rend(); ++drop)
        (*drop)();
    fz_drop_context(ctx_);
}

void mupdf_session::call(const std::string& what, void (*work)(fz_context*, const void*),
                         const void* data) {
    bool failed = false;
    fz_try(ctx_) {
        work(ctx_, data);
    }
    fz_catch(ctx_) {
        failed = true;
    }
    // Throws after fz_catch ends, so no C++ exception leaves MuPDF's fz_try and fz_catch blocks
    // while they are unwinding by longjmp.
    if (failed)
        throw std::runtime_error("MuPDF failed: " + what + ": " + fz_caught_message(ctx_));
}

} // namespace engines_test

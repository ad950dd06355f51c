#pragma once
// A MuPDF context owned by one object, and the bridge from MuPDF's errors to return values.
//
// MuPDF reports errors by longjmp to the nearest fz_try. `mupdf_attempt` runs a piece of MuPDF
// work inside fz_try and tells whether it finished; the error's code and text stay readable with
// fz_caught / fz_caught_message (or `last_error`) until the next error.
//
// Threads: a context and everything made in it belong to one thread at a time.

extern "C" {
#include <mupdf/fitz.h>
}

#include <string>
#include <type_traits>

namespace engine {

// Where MuPDF's own warnings and error notes go: to stderr, or nowhere for programs that report
// failures themselves.
enum class mupdf_messages { shown, quiet };

class mupdf_context {
public:
    // Every document handler is registered.
    explicit mupdf_context(mupdf_messages messages = mupdf_messages::shown);
    ~mupdf_context();
    mupdf_context(const mupdf_context&) = delete;
    mupdf_context& operator=(const mupdf_context&) = delete;

    fz_context* get() const { return ctx_; } // null when MuPDF could not start

    // The text of the error caught last (UTF-8); a fixed text when MuPDF did not start.
    std::string last_error() const;

private:
    fz_context* ctx_;
};

// Runs `work` inside fz_try; false when MuPDF raised an error. `work` must be noexcept and hold no
// object with a destructor: MuPDF's longjmp skips the frames between the error and this call.
// Results go out through variables captured by reference, which live outside those frames.
template <class Work>
bool mupdf_attempt(fz_context* ctx, Work&& work) {
    static_assert(std::is_nothrow_invocable_v<Work&>,
                  "a C++ exception must not cross MuPDF's frames: make the work noexcept");
    bool ok = true;
    fz_try(ctx) {
        work();
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

} // namespace engine

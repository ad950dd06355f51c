#pragma once
// A MuPDF context for one call of a test fixture, and the MuPDF objects made in it.

#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace engines_test {

// One context, for the thread that made the session. run() calls its work inside fz_try, and MuPDF
// unwinds with longjmp: the work must hold nothing with a destructor across a MuPDF call. It hands
// each object it makes to keep(), and the session drops them all, latest first, when it ends.
class mupdf_session {
public:
    mupdf_session(); // throws std::runtime_error when MuPDF cannot make a context
    ~mupdf_session();
    mupdf_session(const mupdf_session&) = delete;
    mupdf_session& operator=(const mupdf_session&) = delete;

    fz_context* ctx() const { return ctx_; }

    // Runs work(ctx). Throws std::runtime_error naming `what`, with MuPDF's message, when MuPDF
    // fails; the objects kept so far are still dropped with the session.
    template <class Work>
    void run(const std::string& what, const Work& work) {
        call(
            what, [](fz_context* ctx, const void* w) { (*static_cast<const Work*>(w))(ctx); },
            &work);
    }

    // Each returns its argument, which the session now owns.
    fz_buffer* keep(fz_buffer* buffer) { return hold(buffer, fz_drop_buffer); }
    fz_device* keep(fz_device* device) { return hold(device, fz_drop_device); }
    fz_font* keep(fz_font* font) { return hold(font, fz_drop_font); }
    fz_image* keep(fz_image* image) { return hold(image, fz_drop_image); }
    fz_pixmap* keep(fz_pixmap* pixmap) { return hold(pixmap, fz_drop_pixmap); }
    fz_text* keep(fz_text* text) { return hold(text, fz_drop_text); }
    pdf_document* keep(pdf_document* doc) { return hold(doc, pdf_drop_document); }
    pdf_obj* keep(pdf_obj* obj) { return hold(obj, pdf_drop_obj); }

private:
    template <class T, class Dropped> // Dropped: T, or const T
    T* hold(T* object, void (*drop)(fz_context*, Dropped*)) {
        drops_.emplace_back([this, object, drop] { drop(ctx_, object); });
        return object;
    }
    void call(const std::string& what, void (*work)(fz_context*, const void*), const void* data);

    fz_context* ctx_;
    std::vector<std::function<void()>> drops_;
};

} // namespace engines_test

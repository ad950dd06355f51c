/*
 * Builds one A4 page (595 by 842 points, no rotation) from a copy of the content stream and
 * appends it after the document's last page.
 */
#include "mupdf_page_writer.h"

namespace engines_test {

void append_a4_page(fz_context* ctx, pdf_document* doc, pdf_obj* resources,
                    std::string_view content) {
    fz_buffer* contents = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
    pdf_obj* page = nullptr;
    // Keeps page's value reliable in fz_always after a longjmp out of fz_try.
    fz_var(page);
    fz_try(ctx) {
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 595, 842), 0, resources, contents);
        pdf_insert_page(ctx, doc, -1, page);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, contents);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace engines_test

/*
 * Checks open_document, which tells its outcomes apart: opened, password needed, wrong password or
 * unreadable. Each case sets the file, the kind of document wanted and a password, and expects a
 * status, a page count and a document only when opened. The fixture writes a two-page PDF, a
 * one-page PDF locked with a password, a PNG and a cut-off PDF, all through one quiet context. A
 * second test checks that a failed open leaves its text in the context and does not stop the next
 * file from opening.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/mupdf_context.h"
#include "common/mupdf_open.h"
#include "sample_files.h"
#include "support/temp_dir.h"

namespace {

using engine::document_kind;
using engine::open_status;

class MupdfOpen : public testing::Test {
protected:
    void SetUp() override {
        engine_common_test::write_pdf(folder.path() / "plain.pdf", 2);
        engine_common_test::write_pdf(folder.path() / "locked.pdf", 1, "secret");
        engine_common_test::write_png(folder.path() / "picture.png");
        // Cut off in the middle of the first object, so no catalog can be read.
        folder.write("damaged.pdf", "%PDF-1.7\n1 0 obj\n<< /Type /Cat");
    }

    test_support::temp_dir folder;
    engine::mupdf_context context{engine::mupdf_messages::quiet};
};

struct open_case {
    const char* file;
    document_kind kind;
    const char* password;
    open_status status;
    int pages;
};

TEST_F(MupdfOpen, TellsEachOutcomeApart) {
    const open_case cases[] = {
        {"plain.pdf", document_kind::pdf, "", open_status::opened, 2},
        {"plain.pdf", document_kind::pdf, "not asked for", open_status::opened, 2},
        {"locked.pdf", document_kind::any, "", open_status::password_needed, 0},
        {"locked.pdf", document_kind::pdf, "guess", open_status::wrong_password, 0},
        {"locked.pdf", document_kind::pdf, "secret", open_status::opened, 1},
        {"damaged.pdf", document_kind::pdf, "", open_status::unreadable, 0},
        {"missing.pdf", document_kind::any, "", open_status::unreadable, 0},
        // An image is a document of one page to MuPDF, but not a PDF.
        {"picture.png", document_kind::pdf, "", open_status::unreadable, 0},
        {"picture.png", document_kind::any, "", open_status::opened, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with password \"" + c.password + "\"");
        const auto opened =
            engine::open_document(context.get(), folder.path() / c.file, c.kind, c.password);
        EXPECT_EQ(opened.status, c.status);
        EXPECT_EQ(opened.pages, c.pages);
        // On any status other than opened, the page count is 0 and no document is returned.
        EXPECT_EQ(opened.document != nullptr, c.status == open_status::opened);
    }
}

TEST_F(MupdfOpen, TheContextReadsOnAfterAFailure) {
    fz_context* ctx = context.get();
    EXPECT_EQ(engine::open_document(ctx, folder.path() / "damaged.pdf", document_kind::pdf).status,
              open_status::unreadable);
    EXPECT_FALSE(context.last_error().empty());
    const auto opened = engine::open_document(ctx, folder.path() / "plain.pdf", document_kind::pdf);
    ASSERT_EQ(opened.status, open_status::opened);
    EXPECT_EQ(fz_count_pages(ctx, opened.document.get()), 2);
}

} // namespace

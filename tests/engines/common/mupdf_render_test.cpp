/*
 * Checks page_bounds and render_page on a one-page A4 PDF written by the fixture, plus the pure
 * dpi_zoom calculation. A zoom is the dpi divided by 72, and the result is a pixmap of the page's
 * size times the zoom, in the given colour space, on white and with no alpha. A page index outside
 * the document, below or above, gives no bounds and no pixmap.
 */
#include <gtest/gtest.h>

#include "common/mupdf_context.h"
#include "common/mupdf_open.h"
#include "common/mupdf_render.h"
#include "sample_files.h"
#include "support/temp_dir.h"

namespace {

class MupdfRender : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ctx, nullptr);
        engine_common_test::write_pdf(folder.path() / "a4.pdf", 1);
        opened = engine::open_document(ctx, folder.path() / "a4.pdf", engine::document_kind::pdf);
        ASSERT_EQ(opened.status, engine::open_status::opened);
    }

    test_support::temp_dir folder;
    engine::mupdf_context context{engine::mupdf_messages::quiet};
    fz_context* ctx = context.get();
    engine::opened_document opened;
};

TEST_F(MupdfRender, APageAtADpiIsItsSizeInPixelsOnWhite) {
    const auto bounds = engine::page_bounds(ctx, opened.document.get(), 0);
    ASSERT_TRUE(bounds.has_value());
    // A4 is 595 by 842 points.
    EXPECT_FLOAT_EQ(bounds->x1 - bounds->x0, 595);
    EXPECT_FLOAT_EQ(bounds->y1 - bounds->y0, 842);

    // 144 dpi is a zoom of 2, so 595 by 842 points become 1190 by 1684 pixels.
    const auto grey =
        engine::render_page(ctx, opened.document.get(), 0, 144.0f / 72, fz_device_gray(ctx));
    ASSERT_TRUE(grey);
    EXPECT_EQ(fz_pixmap_width(ctx, grey.get()), 1190);
    EXPECT_EQ(fz_pixmap_height(ctx, grey.get()), 1684);
    EXPECT_EQ(fz_pixmap_components(ctx, grey.get()), 1);
    // The page is empty, so its first grey sample is white.
    EXPECT_EQ(fz_pixmap_samples(ctx, grey.get())[0], 255);

    const auto rgb = engine::render_page(ctx, opened.document.get(), 0, 1.0f, fz_device_rgb(ctx));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(fz_pixmap_components(ctx, rgb.get()), 3);
    EXPECT_EQ(fz_pixmap_alpha(ctx, rgb.get()), 0);
}

TEST_F(MupdfRender, APageThatIsNotThereGivesNothing) {
    EXPECT_FALSE(engine::page_bounds(ctx, opened.document.get(), 1).has_value());
    EXPECT_FALSE(engine::render_page(ctx, opened.document.get(), 1, 1.0f, fz_device_rgb(ctx)));
    EXPECT_FALSE(engine::render_page(ctx, opened.document.get(), -1, 1.0f, fz_device_rgb(ctx)));
}

TEST(DpiZoom, ScalesToTheDpiUnlessTheLongestSideWouldPassTheLimit) {
    // The zoom is dpi / 72 unless the longest side times that zoom would pass the limit, in which
    // case it is limit / side.
    EXPECT_FLOAT_EQ(engine::dpi_zoom(842, 72, 10000), 1.0f);
    EXPECT_FLOAT_EQ(engine::dpi_zoom(842, 300, 10000), 300.0f / 72);
    // A0 at 300 dpi is 13,243 pixels high: brought down to the limit.
    EXPECT_FLOAT_EQ(engine::dpi_zoom(3179, 300, 10000), 10000.0f / 3179);
    // With a limit of 20,000 the same page fits at its full 300 dpi.
    EXPECT_FLOAT_EQ(engine::dpi_zoom(3179, 300, 20000), 300.0f / 72);
}

} // namespace

/*
 * Checks the MuPDF context wrapper and mupdf_attempt, which runs a callback inside MuPDF's error
 * handling and returns false when it throws. The context keeps the last error's text, the error
 * stays readable through fz_caught, and the context can be used again after a failure. An attempt
 * inside another attempt contains its own error, so the outer one still succeeds.
 */
#include <gtest/gtest.h>

#include "common/mupdf_context.h"

namespace {

TEST(MupdfContext, AnErrorIsCaughtAndItsTextKept) {
    const engine::mupdf_context context(engine::mupdf_messages::quiet);
    fz_context* ctx = context.get();
    ASSERT_NE(ctx, nullptr);
    EXPECT_FALSE(engine::mupdf_attempt(
        ctx, [&]() noexcept { fz_throw(ctx, FZ_ERROR_GENERIC, "broken on purpose"); }));
    EXPECT_EQ(context.last_error(), "broken on purpose");
    EXPECT_EQ(fz_caught(ctx), FZ_ERROR_GENERIC);
}

TEST(MupdfContext, WorkWithoutErrorSucceedsAndTheContextStaysUsableAfterAnError) {
    const engine::mupdf_context context(engine::mupdf_messages::quiet);
    fz_context* ctx = context.get();
    ASSERT_NE(ctx, nullptr);
    // Failing and succeeding in turn, three times over, shows that a caught error leaves nothing
    // behind; last_error keeps only the newest text.
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(engine::mupdf_attempt(
            ctx, [&]() noexcept { fz_throw(ctx, FZ_ERROR_GENERIC, "round %d", round); }));
        fz_buffer* buffer = nullptr;
        EXPECT_TRUE(
            engine::mupdf_attempt(ctx, [&]() noexcept { buffer = fz_new_buffer(ctx, 16); }));
        EXPECT_NE(buffer, nullptr);
        fz_drop_buffer(ctx, buffer);
    }
    EXPECT_EQ(context.last_error(), "round 2");
}

TEST(MupdfContext, AttemptsNest) {
    const engine::mupdf_context context(engine::mupdf_messages::quiet);
    fz_context* ctx = context.get();
    ASSERT_NE(ctx, nullptr);
    bool inner = true;
    // The inner failure is caught by the inner attempt, so the outer callback returns normally.
    const bool outer = engine::mupdf_attempt(ctx, [&]() noexcept {
        inner =
            engine::mupdf_attempt(ctx, [&]() noexcept { fz_throw(ctx, FZ_ERROR_GENERIC, "x"); });
    });
    EXPECT_TRUE(outer);
    EXPECT_FALSE(inner);
}

} // namespace

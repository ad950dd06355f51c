/*
 * Tests for the UI loop and shell dialogs, run through a headless driver that plays the UI thread.
 * Work posted or invoked from worker threads runs on the thread that owns the driver. The driver's
 * pump and advance calls run this work, fire timers and return. The dialog tests queue answers in
 * the driver first. The program then passes GBK text, and the driver records UTF-8.
 */
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "support/temp_dir.h"
#include "toolkit/headless_driver.h"
#include "toolkit/shell_dialogs.h"
#include "toolkit/ui_loop.h"

using namespace toolkit;
using namespace std::chrono_literals;

// Only the order within each thread is checked, because posts from different threads may
// interleave in any way; each task records its own index, so every slot must hold 0 to 499 in
// order.
TEST(ui_loop_test, posts_from_other_threads_are_applied_in_the_order_posted) {
    headless_driver driver;
    constexpr int kThreads = 4;
    constexpr int kPosts = 500;
    std::vector<std::vector<int>> seen(kThreads); // touched on the UI thread only
    std::vector<int> sequence;                    // posts of one thread, in posting order
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < kPosts; ++i)
                post_to_ui([&seen, t, i] { seen[static_cast<std::size_t>(t)].push_back(i); });
        });
    for (auto& t : threads)
        t.join();
    // The pump runs only after all threads have joined, so all 2000 tasks are already queued. The
    // seen vector is then written only on this thread.
    driver.pump();
    for (const auto& per_thread : seen) {
        ASSERT_EQ(per_thread.size(), static_cast<std::size_t>(kPosts));
        EXPECT_TRUE(std::is_sorted(per_thread.begin(), per_thread.end()));
    }
}

TEST(ui_loop_test, invoke_runs_on_the_ui_thread_and_passes_results_and_errors_back) {
    headless_driver driver;
    auto& loop = ui_loop::instance();
    std::thread::id ran_on;
    int value = 0;
    bool threw = false;
    // Each invoke blocks the worker until the UI thread has run the lambda. The value, or the
    // thrown logic_error, comes back to the worker.
    std::thread worker([&] {
        value = loop.invoke([&] {
            ran_on = std::this_thread::get_id();
            return 42;
        });
        try {
            loop.invoke([]() -> int { throw std::logic_error("no"); });
        } catch (const std::logic_error&) {
            threw = true;
        }
        post_to_ui([] {}); // wakes the driver
    });
    // The worker is still blocked in invoke, so the pump must run its requests; pump_until returns
    // true once the worker has caught the error.
    EXPECT_TRUE(driver.pump_until([&] { return threw; }));
    worker.join();
    EXPECT_EQ(value, 42);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(loop.invoke([] { return 7; }), 7) << "directly on the UI thread";
}

// With the loop reset and no driver, nothing would ever run the call, so invoke must throw rather
// than block the worker forever.
TEST(ui_loop_test, invoke_without_a_ui_thread_fails_instead_of_waiting) {
    ui_loop::instance().reset();
    std::thread worker(
        [] { EXPECT_THROW(ui_loop::instance().invoke([] { return 1; }), std::runtime_error); });
    worker.join();
}

TEST(ui_loop_test, timers_fire_in_time_order_and_tasks_they_post_run_between_ticks) {
    headless_driver driver;
    auto& loop = ui_loop::instance();
    std::vector<std::string> log;
    auto fast = loop.start_timer(100ms, [&] {
        log.push_back("100");
        post_to_ui([&] { log.push_back("posted"); });
    });
    loop.start_timer(250ms, [&] { log.push_back("250"); });
    // Trace: the 100 ms timer fires at 100, 200 and 300, and the 250 ms timer fires at 250. The
    // task each fast tick posts runs before the next tick, giving 100, posted, 100, posted, 250,
    // 100, posted.
    driver.advance(300ms);
    EXPECT_EQ(log,
              (std::vector<std::string>{"100", "posted", "100", "posted", "250", "100", "posted"}));
    loop.stop_timer(fast);
    log.clear();
    // From 300 to 500 ms only the 250 ms timer is still running, and its next tick is due at 500.
    driver.advance(200ms);
    EXPECT_EQ(log, std::vector<std::string>{"250"});
}

TEST(ui_loop_test, a_timer_may_stop_itself_and_a_throwing_task_does_not_stop_the_loop) {
    headless_driver driver;
    auto& loop = ui_loop::instance();
    int ticks = 0;
    // The id is declared before start_timer, so the lambda captures it by reference and sees the
    // assigned value when it fires.
    ui_loop::timer_id id = 0;
    id = loop.start_timer(10ms, [&] {
        if (++ticks == 2)
            loop.stop_timer(id);
    });
    post_to_ui([] { throw std::runtime_error("task failed"); });
    bool later = false;
    post_to_ui([&] { later = true; });
    // The timer stops itself on its tick at 20 ms, so the remaining 80 ms add no ticks. The
    // throwing task is caught by the loop, and the task posted after it still runs.
    driver.advance(100ms);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(later);
}

TEST(ui_loop_test, quit_ends_the_main_loop_with_its_code) {
    headless_driver driver;
    // The quit is posted before run_main starts, so run_main runs it as its first task and returns
    // its code.
    post_to_ui([] { ui_loop::instance().quit(3); });
    EXPECT_EQ(ui_loop::instance().run_main(), 3);
}

TEST(shell_dialogs_test, open_file_dialog_answers_gbk_paths_in_dialog_order) {
    headless_driver driver;
    test_support::temp_dir dir;
    auto a = dir.write("甲.pdf", "%PDF");
    auto b = dir.write("b.pdf", "%PDF");
    driver.queue_open_files({a, b});
    // The filter is passed in GBK, and the driver records it as UTF-8, as the check on the
    // recorded dialog shows.
    const std::string filter = utility::utf8_to_gbk("PDF文件(*.pdf)");
    auto chosen = utility::open_file_dialog(nullptr, {{filter, "*.pdf"}});
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], dir.gbk() + utility::utf8_to_gbk("甲.pdf"));
    EXPECT_EQ(chosen[1], dir.gbk() + "b.pdf");
    ASSERT_EQ(driver.file_dialogs().size(), 1u);
    EXPECT_EQ(driver.file_dialogs()[0][0].description, "PDF文件(*.pdf)");
    // The driver's queue is now empty, so the dialog acts as cancelled.
    EXPECT_TRUE(utility::open_file_dialog(nullptr, {}).empty()) << "cancelled";
}

TEST(shell_dialogs_test, folder_picker_and_clipboard_cross_the_boundary_in_utf8) {
    headless_driver driver;
    // The trailing slash of the first folder is dropped in the result. The third folder is one
    // that the test's own message says GBK cannot hold.
    driver.queue_picked_folder(std::filesystem::path("/tmp/导出/"));
    driver.queue_picked_folder(std::nullopt);
    driver.queue_picked_folder(std::filesystem::path("/tmp/\xF0\x9F\x98\x80"));
    EXPECT_EQ(utility::pick_folder(nullptr, "t"), utility::utf8_to_gbk("/tmp/导出"));
    EXPECT_EQ(utility::pick_folder(nullptr, "t"), std::nullopt) << "cancelled";
    EXPECT_EQ(utility::pick_folder(nullptr, "t"), std::nullopt) << "a name GBK cannot hold";
    utility::copy_to_clipboard(nullptr, utility::utf8_to_gbk("编号 12345"));
    EXPECT_EQ(driver.clipboard(), "编号 12345");
}

// The progress timers of the other-to-PDF tab on a timer context of the test's own.

#include <atomic>
#include <chrono>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "jobs/other2pdf_tab_ticker.h"

namespace {

using namespace std::chrono_literals;

TEST(GroupTicker, TicksEachGroupUntilItsTickSaysEnough) {
    boost::asio::io_context context;
    std::array<int, jobs::kOther2PdfGroups> ticks{};
    jobs::GroupTicker ticker(
        context, [&ticks](int group) { return ++ticks[static_cast<std::size_t>(group)] < 3; }, 1ms);
    ticker.arm(jobs::kWordGroup);
    ticker.arm(jobs::kExcelGroup);
    ticker.arm(7); // no such group: nothing
    context.run_for(2s);
    EXPECT_EQ(ticks[jobs::kWordGroup], 3);
    EXPECT_EQ(ticks[jobs::kExcelGroup], 3);
    EXPECT_EQ(ticks[jobs::kImageGroup], 0);
}

TEST(GroupTicker, NoTickAfterStopAndNoneAfterArmingAgain) {
    boost::asio::io_context context;
    int ticks = 0;
    jobs::GroupTicker ticker(
        context, [&ticks](int) { return ++ticks > 0; }, 1ms);
    ticker.arm(jobs::kImageGroup);
    ticker.stop();
    ticker.arm(jobs::kImageGroup);
    context.run_for(50ms);
    EXPECT_EQ(ticks, 0);
}

TEST(GroupTicker, TimerContextGoneFirstLeavesNothingToTouch) {
    auto context = std::make_unique<boost::asio::io_context>();
    jobs::GroupTicker ticker(
        *context, [](int) { return true; }, 1h);
    ticker.arm(jobs::kWordGroup);
    context.reset(); // the main window's timer service ends before the page
    ticker.stop();   // and the ticker's own end still finds nothing to cancel
    SUCCEED();
}

} // namespace

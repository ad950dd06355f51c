#pragma once
// GroupTicker: the 500 ms timers of the other-to-PDF tab's progress animation, one per group, on
// the main window's timer service. Each tick calls the tab's tick function for the group, which
// says whether the group needs another tick.
//
// Threads: arm() and stop() from any thread; ticks run on the timer service's thread. state_'s
// mutex guards the timers and `alive`, and is held while a tick runs, so once stop() has returned
// no tick runs and none will. A tick cancelled by the timer service is ignored.
//
// Each wait's timer is owned by its pending handler, the ticker only watches it: a timer service
// destroyed first (its pending handlers with it) leaves the ticker nothing to touch. The
// io_context must outlive every arm() call.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "jobs/other2pdf_tab_groups.h"

namespace jobs {

class GroupTicker {
public:
    using tick_function = std::function<bool(int group)>; // true: tick again

    GroupTicker(boost::asio::io_context& context, tick_function tick,
                std::chrono::milliseconds period = std::chrono::milliseconds(500));
    ~GroupTicker();
    GroupTicker(const GroupTicker&) = delete;
    GroupTicker& operator=(const GroupTicker&) = delete;

    // The group's next tick comes one period from now (a pending one is replaced).
    void arm(int group);
    void stop();

private:
    struct State {
        std::mutex mutex;
        bool alive = true;
        boost::asio::io_context* context = nullptr;
        std::array<std::weak_ptr<boost::asio::steady_timer>, kOther2PdfGroups> timers; // pending
        tick_function tick;
        std::chrono::milliseconds period;
    };
    static void arm_locked(const std::shared_ptr<State>& state, int group);

    std::shared_ptr<State> state_;
};

} // namespace jobs

#pragma once
// UiPoster: work a page hands to the user-interface thread that runs only while the page lives.
//
// Jobs end on worker, dispatcher and timer threads, but the controls change on the
// user-interface thread: what they post there checks, when it runs, that the page has not gone
// meanwhile. The page calls end() first thing in its destructor (user-interface thread); what was
// posted before and runs later is then dropped.
//
// Threads: post and run_or_post from any thread; end and the posted tasks on the user-interface
// thread, so the flag needs no lock.

#include <functional>
#include <memory>

namespace jobs {

class UiPoster {
public:
    UiPoster() = default;
    ~UiPoster() { end(); }
    UiPoster(const UiPoster&) = delete;
    UiPoster& operator=(const UiPoster&) = delete;

    // Nothing posted runs from now on.
    void end() { *alive_ = false; }

    // Runs the task on the user-interface thread later, unless end() came first.
    void post(std::function<void()> task) const;

    // On the user-interface thread the task runs at once (before anything else can change the
    // page); elsewhere it is posted.
    void run_or_post(std::function<void()> task) const;

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace jobs

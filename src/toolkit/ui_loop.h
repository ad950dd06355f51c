#pragma once
// The user-interface thread and its message loop.
//
// One process-wide loop. The thread that calls bind_current_thread() becomes the user-interface
// thread; controls and windows are used there only. Any thread may post() work to it: tasks run on
// the user-interface thread in the order posted. invoke() runs a function there and waits for its
// result (a modal dialog asked for on a worker thread runs this way while the worker waits).
//
// Timers repeat every period until stopped; they fire on the user-interface thread. The clock is
// the steady clock, or a manual clock that only advance() moves (the headless driver uses it, so
// that tests decide when time passes).
//
// Exceptions thrown by tasks and timer callbacks are caught and logged; none leaves the loop.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace toolkit {

class backend;
class WindowImplBase;

class ui_loop {
public:
    using clock = std::chrono::steady_clock;
    using timer_id = std::uint64_t;

    static ui_loop& instance();

    // Makes the calling thread the user-interface thread.
    void bind_current_thread();
    bool is_ui_thread() const;
    bool has_ui_thread() const;

    // Queues a task for the user-interface thread; any thread. Dropped once the loop is reset.
    void post(std::function<void()> task);

    // Runs f on the user-interface thread and returns its result; directly when called there.
    // The user-interface thread must never wait for a thread that may be inside invoke().
    // Throws std::runtime_error when there is no user-interface thread or the loop drops the task,
    // and passes on what f throws.
    template <typename F>
    auto invoke(F&& f) -> decltype(f());

    // Runs the queued tasks and the timers that are due; user-interface thread. Returns how many
    // tasks and ticks ran.
    std::size_t run_pending();

    // Waits (user-interface thread) until a task is queued or the time has come; false on timeout.
    bool wait_for_work(clock::time_point until);

    // Runs the loop until done() holds or quit() was called. Modal loops nest.
    void run(const std::function<bool()>& done, WindowImplBase* modal = nullptr);
    // Ends every running loop; the code is what run_main() returns.
    void quit(int code);
    bool quitting() const;
    int quit_code() const;

    // Runs the loop until quit(); returns the quit code.
    int run_main();

    // Repeating timers; user-interface thread.
    timer_id start_timer(std::chrono::milliseconds period, std::function<void()> tick);
    void stop_timer(timer_id id);

    clock::time_point now() const;
    // Switches to the manual clock (true) or back to the steady clock.
    void use_manual_clock(bool manual);
    // Manual clock: moves time forward, firing every timer that becomes due in time order and
    // running the tasks each tick posts.
    void advance(std::chrono::milliseconds span);
    // Earliest due time of the timers, or time_point::max().
    clock::time_point next_timer_due() const;

    // The backend that realises windows, dialogs and the clipboard; null: none (no screen).
    void set_backend(backend* b);
    backend* get_backend() const;

    // Drops every queued task and timer, clears the quit state and unbinds the thread. Call it
    // when the program's last message loop has ended, before joining worker threads: a thread
    // waiting in invoke() is released (its call fails) and later calls fail at once.
    void reset();

private:
    ui_loop() = default;
    std::size_t fire_due_timers();
    std::size_t run_tasks();

    struct timer {
        std::chrono::milliseconds period;
        clock::time_point due;
        std::function<void()> tick;
    };

    mutable std::mutex mutex_; // guards tasks_, ui_thread_, quit_, quit_code_, backend_
    std::condition_variable work_;
    std::deque<std::function<void()>> tasks_;
    std::thread::id ui_thread_;
    bool quit_ = false;
    int quit_code_ = 0;
    backend* backend_ = nullptr;

    // User-interface thread only.
    std::map<timer_id, timer> timers_;
    timer_id next_timer_ = 1;
    bool manual_clock_ = false;
    clock::time_point manual_now_{};
};

template <typename F>
auto ui_loop::invoke(F&& f) -> decltype(f()) {
    using result = decltype(f());
    if (is_ui_thread())
        return f();
    if (!has_ui_thread())
        throw std::runtime_error("no user-interface thread");
    auto task = std::make_shared<std::packaged_task<result()>>(std::forward<F>(f));
    auto future = task->get_future();
    // Only the queue may own the task: a dropped task then breaks the promise and wakes us.
    post([task = std::move(task)] { (*task)(); });
    try {
        return future.get();
    } catch (const std::future_error&) {
        throw std::runtime_error("the user-interface thread dropped the task");
    }
}

// Shorthands for the common calls.
inline void post_to_ui(std::function<void()> task) {
    ui_loop::instance().post(std::move(task));
}

} // namespace toolkit

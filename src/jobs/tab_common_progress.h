#pragma once
// ProgressAnimation: the conversion tabs' progress animation, a repeating step on the main
// window's timer service (a boost::asio::io_context run on its own thread).
//
// start() arms the timer unless it is armed; every period the step runs on the timer thread and
// says whether to go on (false: the timer is not armed again until the next start()). A step
// cancelled by the timer service is not run.
//
// Threads: start() from any thread. The step runs on the context's thread with the animation's
// mutex held, so the destructor (any thread but the context's) waits for a running step and no
// step runs afterwards. The context may be stopped or destroyed before the animation: each armed
// timer is owned by its pending wait, never by the animation.

#include <chrono>
#include <functional>
#include <memory>

namespace boost::asio {
class io_context;
}

namespace jobs {

class ProgressAnimation {
public:
    using step_function = std::function<bool()>;

    ProgressAnimation(boost::asio::io_context& context, step_function step,
                      std::chrono::milliseconds period = std::chrono::milliseconds(500));
    ~ProgressAnimation();
    ProgressAnimation(const ProgressAnimation&) = delete;
    ProgressAnimation& operator=(const ProgressAnimation&) = delete;

    void start();

private:
    struct s_state;
    static void arm(const std::shared_ptr<s_state>& state);

    std::shared_ptr<s_state> state_;
};

} // namespace jobs

#include "jobs/tab_common_progress.h"

#include <exception>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "foundation/log.h"

namespace jobs {

struct ProgressAnimation::s_state {
    std::mutex mutex; // guards everything below; held while the step runs
    boost::asio::io_context* context = nullptr;
    step_function step;
    std::chrono::milliseconds period{500};
    bool alive = true;
    bool armed = false;
    std::weak_ptr<boost::asio::steady_timer> timer; // the armed timer, owned by its wait
};

ProgressAnimation::ProgressAnimation(boost::asio::io_context& context, step_function step,
                                     std::chrono::milliseconds period)
    : state_(std::make_shared<s_state>()) {
    state_->context = &context;
    state_->step = std::move(step);
    state_->period = period;
}

ProgressAnimation::~ProgressAnimation() {
    const std::lock_guard lock(state_->mutex);
    state_->alive = false;
    if (auto timer = state_->timer.lock()) {
        timer->cancel();
    }
}

void ProgressAnimation::start() {
    const std::lock_guard lock(state_->mutex);
    if (state_->alive && !state_->armed) {
        arm(state_);
    }
}

// Called with the state's mutex held.
void ProgressAnimation::arm(const std::shared_ptr<s_state>& state) {
    auto timer = std::make_shared<boost::asio::steady_timer>(*state->context, state->period);
    state->timer = timer;
    state->armed = true;
    std::weak_ptr<s_state> weak = state;
    timer->async_wait([weak, timer](const boost::system::error_code& error) {
        const auto held = weak.lock();
        if (!held) {
            return;
        }
        const std::lock_guard lock(held->mutex);
        held->armed = false;
        if (error || !held->alive) {
            return;
        }
        bool go_on = false;
        try {
            go_on = held->step();
        } catch (const std::exception& e) {
            log_error("[ProgressAnimation::step]%s", e.what());
        }
        if (go_on) {
            arm(held);
        }
    });
}

} // namespace jobs

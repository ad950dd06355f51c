#include "jobs/other2pdf_tab_ticker.h"

#include <exception>

#include "foundation/log.h"

namespace jobs {

GroupTicker::GroupTicker(boost::asio::io_context& context, tick_function tick,
                         std::chrono::milliseconds period)
    : state_(std::make_shared<State>()) {
    state_->tick = std::move(tick);
    state_->period = period;
    state_->context = &context;
}

GroupTicker::~GroupTicker() {
    stop();
}

void GroupTicker::arm(int group) {
    if (!is_other2pdf_group(group))
        return;
    const std::lock_guard lock(state_->mutex);
    arm_locked(state_, group);
}

void GroupTicker::stop() {
    const std::lock_guard lock(state_->mutex);
    state_->alive = false;
    for (auto& pending : state_->timers)
        if (const auto timer = pending.lock())
            timer->cancel();
}

void GroupTicker::arm_locked(const std::shared_ptr<State>& state, int group) {
    if (!state->alive)
        return;
    auto& pending = state->timers[static_cast<std::size_t>(group)];
    if (const auto previous = pending.lock())
        previous->cancel();
    auto timer = std::make_shared<boost::asio::steady_timer>(*state->context, state->period);
    pending = timer;
    timer->async_wait([weak = std::weak_ptr<State>(state), timer, group](const auto& error) {
        static_cast<void>(timer); // the wait owns its timer until it has run
        const auto shared = weak.lock();
        if (error || !shared)
            return;
        const std::lock_guard lock(shared->mutex);
        if (!shared->alive)
            return;
        try {
            if (shared->tick(group))
                arm_locked(shared, group);
        } catch (const std::exception& e) {
            log_error("[GroupTicker::tick]%s", e.what());
        }
    });
}

} // namespace jobs

#include "jobs/other2pdf_tab_ticker.h"

#include <exception>

#include "foundation/log.h"

namespace jobs {

GroupTicker::GroupTicker(boost::asio::io_context& context, tick_function tick,
                         std::chrono::milliseconds period)
    : state_(std::make_shared<State>()) {
    state_->tick = std::move(tick);
    state_->period = period;
    for (auto& timer : state_->timers)
        timer = std::make_unique<boost::asio::steady_timer>(context);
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
    for (auto& timer : state_->timers)
        timer->cancel();
}

void GroupTicker::arm_locked(const std::shared_ptr<State>& state, int group) {
    if (!state->alive)
        return;
    auto& timer = *state->timers[static_cast<std::size_t>(group)];
    timer.expires_after(state->period);
    timer.async_wait([weak = std::weak_ptr<State>(state), group](const auto& error) {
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

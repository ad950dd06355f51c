#include "jobs/tab_common_post.h"

#include "toolkit/ui_loop.h"

namespace jobs {

void UiPoster::post(std::function<void()> task) const {
    toolkit::post_to_ui([alive = std::weak_ptr<bool>(alive_), task = std::move(task)] {
        if (const auto living = alive.lock(); living && *living)
            task();
    });
}

void UiPoster::run_or_post(std::function<void()> task) const {
    if (toolkit::ui_loop::instance().is_ui_thread())
        task();
    else
        post(std::move(task));
}

} // namespace jobs

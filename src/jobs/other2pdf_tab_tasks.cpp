#include "jobs/other2pdf_tab_tasks.h"

#include <algorithm>

namespace jobs {

void TaskBook::add(int task_id, TaskKind kind, int group, std::vector<int> items) {
    if (task_id == 0)
        return; // the service is shutting down: no task was made
    const std::lock_guard lock(mutex_);
    tasks_[task_id] = Task{kind, group, std::move(items)};
}

std::vector<int> TaskBook::items_of(int task_id) const {
    const std::lock_guard lock(mutex_);
    const auto found = tasks_.find(task_id);
    return found == tasks_.end() ? std::vector<int>{} : found->second.items;
}

void TaskBook::finished(int task_id) {
    const std::lock_guard lock(mutex_);
    tasks_.erase(task_id);
}

std::vector<int> TaskBook::leave(int group, int item, bool conversions_only) {
    std::vector<int> orphans;
    const std::lock_guard lock(mutex_);
    for (auto at = tasks_.begin(); at != tasks_.end();) {
        auto& task = at->second;
        const bool applies =
            task.group == group && (!conversions_only || task.kind == TaskKind::conversion);
        if (applies)
            std::erase(task.items, item);
        if (applies && task.items.empty()) {
            orphans.push_back(at->first);
            at = tasks_.erase(at);
        } else {
            ++at;
        }
    }
    return orphans;
}

std::vector<int> TaskBook::take_group(int group) {
    std::vector<int> taken;
    const std::lock_guard lock(mutex_);
    for (auto at = tasks_.begin(); at != tasks_.end();) {
        if (at->second.group == group) {
            taken.push_back(at->first);
            at = tasks_.erase(at);
        } else {
            ++at;
        }
    }
    return taken;
}

std::vector<int> TaskBook::take_all() {
    std::vector<int> taken;
    const std::lock_guard lock(mutex_);
    for (const auto& entry : tasks_)
        taken.push_back(entry.first);
    tasks_.clear();
    return taken;
}

} // namespace jobs

#include "jobs/other2pdf_tab_batches.h"

#include <algorithm>

namespace jobs {
namespace {

template <typename Items, typename Item>
bool erase_item(Items& items, const Item& item) {
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end())
        return false;
    items.erase(found);
    return true;
}

} // namespace

std::size_t GroupBatches::slot(int group) {
    return is_other2pdf_group(group) ? static_cast<std::size_t>(group) : 0;
}

void GroupBatches::begin(int group, const item_ptr& item) {
    const std::lock_guard lock(mutex_);
    auto& running = running_[slot(group)];
    if (std::find(running.begin(), running.end(), item) == running.end())
        running.push_back(item);
    auto& started = started_[slot(group)];
    if (std::find(started.begin(), started.end(), item) == started.end())
        started.push_back(item);
}

bool GroupBatches::end(int group, const item_ptr& item) {
    const std::lock_guard lock(mutex_);
    auto& running = running_[slot(group)];
    return erase_item(running, item) && running.empty();
}

bool GroupBatches::end_all(int group) {
    const std::lock_guard lock(mutex_);
    auto& running = running_[slot(group)];
    const bool any = !running.empty();
    running.clear();
    return any;
}

int GroupBatches::running(int group) const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(running_[slot(group)].size());
}

void GroupBatches::forget(int group, const item_ptr& item) {
    const std::lock_guard lock(mutex_);
    erase_item(started_[slot(group)], item);
}

GroupBatches::item_ptr GroupBatches::take_first_succeeded(int group) {
    const std::lock_guard lock(mutex_);
    auto& started = started_[slot(group)];
    const auto found = std::find_if(started.begin(), started.end(),
                                    [](const item_ptr& item) { return item->succeeded; });
    item_ptr first = found == started.end() ? nullptr : *found;
    started.clear();
    return first;
}

std::vector<GroupBatches::item_ptr> GroupBatches::started(int group) const {
    const std::lock_guard lock(mutex_);
    return started_[slot(group)];
}

void GroupBatches::clear_started(int group) {
    const std::lock_guard lock(mutex_);
    started_[slot(group)].clear();
}

} // namespace jobs

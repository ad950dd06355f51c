#pragma once
// The other-to-PDF tab's book of its service tasks: which items of which group each pending task
// serves. A merged image conversion is one task for every image in it; its result belongs to the
// images still in it, whichever of them the task was tagged with, so deleting the first image
// of a running merge neither cancels the merge nor strands the others.
//
// The book also keeps cancelling within this tab's own items: item indexes are per list, so
// several items of the program share an index, and a task is cancelled by its id only.
//
// Threads: any thread. mutex_ guards tasks_.

#include <map>
#include <mutex>
#include <vector>

namespace jobs {

enum class TaskKind { page_count, conversion };

class TaskBook {
public:
    // A new pending task serving the items (indexes in the group's list).
    void add(int task_id, TaskKind kind, int group, std::vector<int> items);
    // The items the task serves now; nothing when the task is unknown.
    std::vector<int> items_of(int task_id) const;
    // The task's final result arrived.
    void finished(int task_id);
    // The item stops waiting for its tasks (every task, or the conversions only). Returns the
    // tasks that now serve nobody, which the caller cancels; they are forgotten.
    std::vector<int> leave(int group, int item, bool conversions_only);
    // Every task of the group, forgotten; the caller cancels them.
    std::vector<int> take_group(int group);
    // Every task, forgotten.
    std::vector<int> take_all();

private:
    struct Task {
        TaskKind kind = TaskKind::conversion;
        int group = 0;
        std::vector<int> items;
    };

    mutable std::mutex mutex_;
    std::map<int, Task> tasks_; // by task id
};

} // namespace jobs

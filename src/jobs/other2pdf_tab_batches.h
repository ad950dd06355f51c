#pragma once
// The batches of the other-to-PDF tab's four groups: which jobs of a group are running (a job
// counts once, however often its end is reported, so a late result after a cancel cannot end
// someone else's batch) and which items the group's current batch started (the
// conversion-finished dialog opens the first that succeeded).
//
// Threads: every operation may be called from any thread (the user-interface thread starts and
// cancels, the dispatcher and pool threads end jobs). mutex_ guards running_ and started_.

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "jobs/list_items.h"
#include "jobs/other2pdf_tab_groups.h"

namespace jobs {

class GroupBatches {
public:
    using item_ptr = std::shared_ptr<s_other_2_pdf_list_item>;

    // The job of the item runs in its group's batch; it is appended to the batch's started items
    // (once).
    void begin(int group, const item_ptr& item);
    // The job ended (or was cancelled). True when this made the group's batch end: the item was
    // running and no other job of the group is.
    bool end(int group, const item_ptr& item);
    // Every job of the group counts as ended (the list was cleared). True when some job was
    // running.
    bool end_all(int group);

    int running(int group) const;
    // The item leaves the batch's started items.
    void forget(int group, const item_ptr& item);
    // The first started item that succeeded, in start order; the started items are emptied.
    item_ptr take_first_succeeded(int group);
    std::vector<item_ptr> started(int group) const;
    void clear_started(int group);

private:
    static std::size_t slot(int group);

    mutable std::mutex mutex_;
    std::array<std::vector<item_ptr>, kOther2PdfGroups> running_; // jobs not yet ended
    std::array<std::vector<item_ptr>, kOther2PdfGroups> started_; // the batch's items, in order
};

} // namespace jobs

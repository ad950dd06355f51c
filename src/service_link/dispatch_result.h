#pragma once
// The result side of the service controller: the queue of parsed results, the one dispatcher
// thread that hands them to their callers, the listeners by owner and the pending tasks by id.
//
// Threads: every public operation may be called from any thread, callbacks included (a callback
// may make new calls or cancel tasks). Callbacks run on the dispatcher thread, one at a time, in
// arrival order, and never with the mutex held. The destructor stops the dispatcher: results
// still queued are not delivered, a callback already running is waited for.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "service_link/service_messages.h"

using rpc_callback = std::function<void(S_RPC_RESULT&)>;

// Who receives a task's results: the owner whose listener is looked up when a result arrives, so
// that an owner that has unregistered is never called.
struct s_task_registration {
    const void* owner = nullptr;
    int item_tag = 0;  // copied into iItemIndex
    int group_tag = 0; // copied into iGroup
    bool cancelled = false;
};

class CDispatchResult {
public:
    CDispatchResult();
    virtual ~CDispatchResult();
    CDispatchResult(const CDispatchResult&) = delete;
    CDispatchResult& operator=(const CDispatchResult&) = delete;

    // Owners are keyed by their address. A new registration for a key replaces the old one, so an
    // owner made where a destroyed one lived never receives through the old callback.
    void register_listener(const void* owner, rpc_callback callback);

    // Must be called before the owner is destroyed (objects made and destroyed per job: OCR
    // clients, page counters). Removes the listener and the owner's pending tasks, and waits for a
    // callback of this owner that is running on the dispatcher, unless it is called from that
    // callback itself. Afterwards no callback of the owner runs.
    void unregister_listener(const void* owner);

    // A copy of the owner's callback; empty when it has none.
    rpc_callback listener_for(const void* owner);

    // Stores the registration under the next task id (from 1000 upward) and returns that id.
    int register_task(const s_task_registration& registration);
    // The id the next register_task will hand out.
    int next_task_id();

    // Marks the task (or every pending task of the item) cancelled: its results are still
    // delivered, with bCancelled set.
    void cancel_rpc_task(int task_id);
    void cancel_rpc_tasks_of_item(int item_index);

    // Queues a copy of the result for the dispatcher.
    void post_result(const S_RPC_RESULT& result);

protected:
    // Stops delivering: no result is handed out after it returns, whatever is queued. A callback
    // already running finishes. Idempotent.
    void request_stop();
    // request_stop(), then joins the dispatcher; idempotent. Derived destructors call it early.
    void stop_dispatcher();

private:
    void dispatch_thread();
    bool take_next(S_RPC_RESULT& result, rpc_callback& callback, const void*& owner);

    std::vector<std::shared_ptr<std::thread>> workers_;
    std::deque<S_RPC_RESULT> queue_;                   // guarded by mutex_
    const int worker_count_ = 1;                       // results are delivered in arrival order
    std::map<int, s_task_registration> pending_tasks_; // guarded by mutex_
    std::map<const void*, rpc_callback> listeners_;    // guarded by mutex_
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    int next_task_id_ = 1000;                 // guarded by mutex_
    const void* dispatching_owner_ = nullptr; // guarded by mutex_: whose callback is running
    std::thread::id dispatcher_id_;           // set before the dispatcher starts
    std::condition_variable callback_done_;
};

#pragma once
// The result side of the service controller: the queue of parsed results, the one dispatcher
// thread that hands them to their callers, the listeners by owner and the pending tasks by id.
//
// Threads: every public operation may be called from any thread, callbacks included (a callback
// may make new calls or cancel tasks). Callbacks run on the dispatcher thread, one at a time, in
// arrival order, and never with the mutex held. The destructor stops the dispatcher: results
// still queued are not delivered, a callback already running is waited for (unless the
// destructor runs inside that callback, which may destroy its dispatcher and then return).

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service_link/service_messages.h"

using rpc_callback = std::function<void(S_RPC_RESULT&)>;

namespace service_link {

// Who receives a task's results: the owner whose listener is looked up when a result arrives, so
// that an owner that has unregistered is never called.
struct TaskRegistration {
    const void* owner = nullptr;
    int item_tag = 0;  // copied into iItemIndex
    int group_tag = 0; // copied into iGroup
    bool cancelled = false;
    int func_id = 0;    // the function asked for: the iFuncID of an answer the link makes itself
    int connection = 0; // the service connection the request went (or will go) out on
};

} // namespace service_link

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
    int register_task(const service_link::TaskRegistration& registration);
    // The id the next register_task will hand out.
    int next_task_id();

    // Marks the task (or every pending task of the item) cancelled: its results are still
    // delivered, with bCancelled set.
    void cancel_rpc_task(int task_id);
    void cancel_rpc_tasks_of_item(int item_index);

    // Queues a copy of the result for the dispatcher.
    void post_result(const S_RPC_RESULT& result);

    // The service connection `connection` has ended: once the results queued before this call are
    // delivered, every task of that connection still pending gets one final result of its own
    // function with `code` and `message` (cancelled ones with bCancelled set, as always), in task
    // order, and is removed. An answer that arrives for such a task later is dropped.
    void end_connection(int connection, int code, const std::string& message);

protected:
    // Stops delivering: no result is handed out after it returns, whatever is queued. A callback
    // already running finishes. Idempotent.
    void request_stop();
    // request_stop(), then joins the dispatcher; idempotent. Derived destructors call it early.
    // Called from a callback (the dispatcher stopped or destroyed by its own callback) it cannot
    // join: the dispatcher thread is detached and ends when the callback returns, touching only
    // the shared state it holds, never this object.
    void stop_dispatcher();

private:
    struct s_state; // everything the dispatcher thread touches; shared with it (see the .cpp)
    static void dispatch_thread(const std::shared_ptr<s_state>& state);

    const std::shared_ptr<s_state> state_;
    std::thread dispatcher_; // touched only by the constructor and stop_dispatcher
};

#include "service_link/dispatch_result.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <variant>

#include "foundation/log.h"

// The dispatcher's state lives apart from the object and is shared with the dispatcher thread, so
// that a thread detached by its own callback (the object destroyed from a callback) still has
// valid state to finish with.
namespace {

// A queued end of a service connection (end_connection).
struct connection_end {
    int connection = 0;
    int code = 0;
    std::string message;
};

} // namespace

struct CDispatchResult::s_state {
    std::mutex mutex;
    std::condition_variable wake;          // the dispatcher waits here for results or the stop
    std::condition_variable callback_done; // unregister_listener waits here
    std::deque<std::variant<S_RPC_RESULT, connection_end>> queue; // guarded by mutex
    std::map<int, service_link::TaskRegistration> pending_tasks;  // guarded by mutex
    std::map<const void*, rpc_callback> listeners;                // guarded by mutex
    bool running = true;                                          // guarded by mutex
    int next_task_id = 1000;                                      // guarded by mutex
    const void* dispatching_owner = nullptr; // guarded by mutex: whose callback is running
    std::thread::id dispatcher_id;           // set before the dispatcher can deliver

    // Takes the oldest result and finds who receives it. False when the dispatcher must end.
    bool take_next(S_RPC_RESULT& result, rpc_callback& callback);
    // Puts the answers for the pending tasks of an ended connection at the head of the queue.
    void answer_for_ended(const connection_end& end);
    void finish_callback();
};

// The answers go through the ordinary delivery, which removes each task as it hands its final
// result out: every task is answered once, whatever else arrives for it.
void CDispatchResult::s_state::answer_for_ended(const connection_end& end) {
    std::vector<S_RPC_RESULT> answers;
    for (const auto& [id, task] : pending_tasks) {
        if (task.connection != end.connection) {
            continue;
        }
        S_RPC_RESULT answer;
        answer.iKind = kFinalResult;
        answer.iTaskID = id;
        answer.iFuncID = task.func_id;
        answer.iReturnValue = end.code;
        answer.strMsg = end.message;
        answers.push_back(std::move(answer));
    }
    queue.insert(queue.begin(), answers.begin(), answers.end());
}

bool CDispatchResult::s_state::take_next(S_RPC_RESULT& result, rpc_callback& callback) {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return !queue.empty() || !running; });
        if (!running) {
            return false;
        }
        if (const auto* end = std::get_if<connection_end>(&queue.front())) {
            const connection_end ended = *end;
            queue.pop_front();
            answer_for_ended(ended);
            continue;
        }
        result = std::get<S_RPC_RESULT>(queue.front());
        queue.pop_front();
        const auto task = pending_tasks.find(result.iTaskID);
        if ((result.iKind != kFinalResult && result.iKind != kProgressNotice) ||
            task == pending_tasks.end()) {
            continue; // unknown kind, or no such task (unknown id, answered twice, id 0)
        }
        const service_link::TaskRegistration registration = task->second;
        if (result.iKind == kFinalResult) {
            pending_tasks.erase(task);
        }
        result.iItemIndex = registration.item_tag;
        result.iGroup = registration.group_tag;
        result.bCancelled = registration.cancelled;
        const auto listener = listeners.find(registration.owner);
        if (listener == listeners.end() || !listener->second) {
            continue; // the owner never registered, or has gone
        }
        callback = listener->second;
        dispatching_owner = registration.owner;
        return true;
    }
}

void CDispatchResult::s_state::finish_callback() {
    {
        const std::lock_guard lock(mutex);
        dispatching_owner = nullptr;
    }
    callback_done.notify_all();
}

CDispatchResult::CDispatchResult() : state_(std::make_shared<s_state>()) {
    // The id is set under the mutex before the thread can take a result, so that
    // unregister_listener can tell a call from a callback.
    const std::lock_guard lock(state_->mutex);
    dispatcher_ = std::thread([state = state_] { dispatch_thread(state); });
    state_->dispatcher_id = dispatcher_.get_id();
}

CDispatchResult::~CDispatchResult() {
    stop_dispatcher();
}

void CDispatchResult::request_stop() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->running = false;
    }
    state_->wake.notify_all();
}

void CDispatchResult::stop_dispatcher() {
    request_stop();
    if (!dispatcher_.joinable()) {
        return;
    }
    if (dispatcher_.get_id() == std::this_thread::get_id()) {
        dispatcher_.detach(); // stopped from a callback: the thread ends when it returns
    } else {
        dispatcher_.join();
    }
}

void CDispatchResult::register_listener(const void* owner, rpc_callback callback) {
    const std::lock_guard lock(state_->mutex);
    state_->listeners[owner] = std::move(callback);
}

void CDispatchResult::unregister_listener(const void* owner) {
    s_state& state = *state_;
    std::unique_lock lock(state.mutex);
    state.listeners.erase(owner);
    std::erase_if(state.pending_tasks,
                  [owner](const auto& task) { return task.second.owner == owner; });
    if (std::this_thread::get_id() == state.dispatcher_id) {
        return; // called from the owner's own callback: it ends when the callback returns
    }
    state.callback_done.wait(lock, [&] { return state.dispatching_owner != owner; });
}

rpc_callback CDispatchResult::listener_for(const void* owner) {
    const std::lock_guard lock(state_->mutex);
    const auto found = state_->listeners.find(owner);
    return found == state_->listeners.end() ? rpc_callback{} : found->second;
}

int CDispatchResult::register_task(const service_link::TaskRegistration& registration) {
    const std::lock_guard lock(state_->mutex);
    const int task_id = state_->next_task_id++;
    state_->pending_tasks[task_id] = registration;
    return task_id;
}

int CDispatchResult::next_task_id() {
    const std::lock_guard lock(state_->mutex);
    return state_->next_task_id;
}

void CDispatchResult::cancel_rpc_task(int task_id) {
    const std::lock_guard lock(state_->mutex);
    const auto found = state_->pending_tasks.find(task_id);
    if (found != state_->pending_tasks.end()) {
        found->second.cancelled = true;
    }
}

void CDispatchResult::cancel_rpc_tasks_of_item(int item_index) {
    const std::lock_guard lock(state_->mutex);
    for (auto& [id, task] : state_->pending_tasks) {
        if (task.item_tag == item_index) {
            task.cancelled = true;
        }
    }
}

void CDispatchResult::post_result(const S_RPC_RESULT& result) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->queue.push_back(result);
    }
    state_->wake.notify_one();
}

void CDispatchResult::end_connection(int connection, int code, const std::string& message) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->queue.emplace_back(connection_end{connection, code, message});
    }
    state_->wake.notify_one();
}

// Touches only `state`: the object may be gone once a callback returns.
void CDispatchResult::dispatch_thread(const std::shared_ptr<s_state>& state) {
    S_RPC_RESULT result;
    rpc_callback callback;
    while (state->take_next(result, callback)) {
        try {
            callback(result);
        } catch (const std::exception& e) {
            log_error("[CDispatchResult::dispatch_thread]%s", e.what());
        } catch (...) {
            log_error("[CDispatchResult::dispatch_thread]unknown exception");
        }
        callback = nullptr; // the owner's bound state must not outlive its unregistration
        state->finish_callback();
    }
}

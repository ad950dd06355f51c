#include "service_link/dispatch_result.h"

#include <exception>

#include "foundation/log.h"

CDispatchResult::CDispatchResult() {
    running_ = true;
    for (int i = 0; i < worker_count_; ++i) {
        auto worker = std::make_shared<std::thread>([this] { dispatch_thread(); });
        dispatcher_id_ = worker->get_id();
        workers_.push_back(std::move(worker));
    }
}

CDispatchResult::~CDispatchResult() {
    stop_dispatcher();
}

void CDispatchResult::request_stop() {
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }
    wake_.notify_all();
}

void CDispatchResult::stop_dispatcher() {
    request_stop();
    for (const auto& worker : workers_) {
        if (!worker->joinable()) {
            continue;
        }
        if (worker->get_id() == std::this_thread::get_id()) {
            worker->detach(); // destroyed from a callback: the thread ends when it returns
        } else {
            worker->join();
        }
    }
}

void CDispatchResult::register_listener(const void* owner, rpc_callback callback) {
    const std::lock_guard lock(mutex_);
    listeners_[owner] = std::move(callback);
}

void CDispatchResult::unregister_listener(const void* owner) {
    std::unique_lock lock(mutex_);
    listeners_.erase(owner);
    std::erase_if(pending_tasks_, [owner](const auto& task) { return task.second.owner == owner; });
    if (std::this_thread::get_id() == dispatcher_id_) {
        return; // called from the owner's own callback: it ends when the callback returns
    }
    callback_done_.wait(lock, [&] { return dispatching_owner_ != owner; });
}

rpc_callback CDispatchResult::listener_for(const void* owner) {
    const std::lock_guard lock(mutex_);
    const auto found = listeners_.find(owner);
    return found == listeners_.end() ? rpc_callback{} : found->second;
}

int CDispatchResult::register_task(const s_task_registration& registration) {
    const std::lock_guard lock(mutex_);
    const int task_id = next_task_id_++;
    pending_tasks_[task_id] = registration;
    return task_id;
}

int CDispatchResult::next_task_id() {
    const std::lock_guard lock(mutex_);
    return next_task_id_;
}

void CDispatchResult::cancel_rpc_task(int task_id) {
    const std::lock_guard lock(mutex_);
    const auto found = pending_tasks_.find(task_id);
    if (found != pending_tasks_.end()) {
        found->second.cancelled = true;
    }
}

void CDispatchResult::cancel_rpc_tasks_of_item(int item_index) {
    const std::lock_guard lock(mutex_);
    for (auto& [id, task] : pending_tasks_) {
        if (task.item_tag == item_index) {
            task.cancelled = true;
        }
    }
}

void CDispatchResult::post_result(const S_RPC_RESULT& result) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(result);
    }
    wake_.notify_one();
}

// Takes the oldest result and finds who receives it. False when the dispatcher must end.
bool CDispatchResult::take_next(S_RPC_RESULT& result, rpc_callback& callback, const void*& owner) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !queue_.empty() || !running_; });
        if (!running_) {
            return false;
        }
        result = queue_.front();
        queue_.pop_front();
        const auto task = pending_tasks_.find(result.iTaskID);
        if ((result.iKind != kFinalResult && result.iKind != kProgressNotice) ||
            task == pending_tasks_.end()) {
            continue; // unknown kind, or no such task (unknown id, answered twice, id 0)
        }
        const s_task_registration registration = task->second;
        if (result.iKind == kFinalResult) {
            pending_tasks_.erase(task);
        }
        result.iItemIndex = registration.item_tag;
        result.iGroup = registration.group_tag;
        result.bCancelled = registration.cancelled;
        const auto listener = listeners_.find(registration.owner);
        if (listener == listeners_.end() || !listener->second) {
            continue; // the owner never registered, or has gone
        }
        callback = listener->second;
        owner = registration.owner;
        dispatching_owner_ = owner;
        return true;
    }
}

void CDispatchResult::dispatch_thread() {
    S_RPC_RESULT result;
    rpc_callback callback;
    const void* owner = nullptr;
    while (take_next(result, callback, owner)) {
        try {
            callback(result);
        } catch (const std::exception& e) {
            log_error("[CDispatchResult::dispatch_thread]%s", e.what());
        } catch (...) {
            log_error("[CDispatchResult::dispatch_thread]unknown exception");
        }
        callback = nullptr; // the owner's bound state must not outlive its unregistration
        {
            const std::lock_guard lock(mutex_);
            dispatching_owner_ = nullptr;
        }
        callback_done_.notify_all();
    }
}

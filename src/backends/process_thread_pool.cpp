#include "backends/process_thread_pool.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "foundation/log.h"
#include "platform/child_process.h"

namespace backends {

CProcessThreadPool::CProcessThreadPool(int thread_count)
    : thread_count_(std::max(thread_count, 1)) {
    start();
}

CProcessThreadPool::~CProcessThreadPool() {
    stop();
}

int CProcessThreadPool::start() {
    std::lock_guard lifecycle(lifecycle_mutex_);
    if (running_ || stopped_)
        return 0;
    running_ = true;
    int started = 0;
    try {
        for (; started < thread_count_; ++started)
            threads_.push_back(std::make_shared<std::thread>([this] { worker_thread(); }));
    } catch (const std::exception& e) {
        // Too few threads is still a working pool; none at all leaves tasks queued until stop().
        log_error("[CProcessThreadPool::start]%s", e.what());
    }
    return started;
}

void CProcessThreadPool::add_task(process_task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void CProcessThreadPool::cancel_task(int job_id) {
    std::list<process_task> dropped; // released after the mutex: a task's captures may call back
    try {
        std::lock_guard lock(mutex_);
        const auto queued = std::find_if(tasks_.begin(), tasks_.end(),
                                         [job_id](const auto& t) { return t.job_id == job_id; });
        if (queued != tasks_.end()) {
            dropped.splice(dropped.end(), tasks_, queued);
            return;
        }
        const auto registered = children_.find(job_id);
        if (registered == children_.end())
            return;
        if (registered->second.child)
            registered->second.child->terminate();
        // Without a child the launch is still under way; set_child will find the registration
        // gone and end the child itself.
        children_.erase(registered);
    } catch (const std::exception& e) {
        log_error("[CProcessThreadPool::cancel_task]%s", e.what());
    }
}

void CProcessThreadPool::stop() {
    try {
        std::lock_guard lifecycle(lifecycle_mutex_);
        if (stopped_)
            return;
        stopped_ = true;
        std::map<int, registration> registered;
        std::list<process_task> dropped;
        {
            // Cleared under the same mutex that workers hold while they test the queue, so no
            // worker misses the wake-up.
            std::lock_guard lock(mutex_);
            running_ = false;
            registered.swap(children_);
            dropped.swap(tasks_);
        }
        wake_.notify_all();
        for (auto& [job, entry] : registered)
            if (entry.child)
                entry.child->terminate();
        join_workers();
    } catch (const std::exception& e) {
        log_error("[CProcessThreadPool::stop]%s", e.what());
    }
}

void CProcessThreadPool::join_workers() {
    for (auto& thread : threads_) {
        if (thread->get_id() == std::this_thread::get_id())
            thread->detach(); // stop() from one of our own tasks: that worker leaves by itself
        else if (thread->joinable())
            thread->join();
    }
    threads_.clear();
}

bool CProcessThreadPool::next_task(process_task& task) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !running_ || !tasks_.empty(); });
    if (!running_)
        return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    return true;
}

void CProcessThreadPool::worker_thread() {
    process_task task;
    while (running_ && next_task(task)) {
        try {
            if (task.fn)
                task.fn();
        } catch (const std::exception& e) {
            log_error("[CProcessThreadPool::worker_thread]%s", e.what());
        } catch (...) {
            log_error("[CProcessThreadPool::worker_thread]unknown exception");
        }
        task = {};
    }
}

std::uint64_t CProcessThreadPool::register_child(int job_id) {
    std::lock_guard lock(mutex_);
    if (!running_ || children_.contains(job_id))
        return 0;
    const auto ticket = next_ticket_++;
    children_.emplace(job_id, registration{ticket, nullptr});
    return ticket;
}

bool CProcessThreadPool::set_child(int job_id, std::uint64_t ticket,
                                   std::shared_ptr<platform::child_process> child) {
    std::lock_guard lock(mutex_);
    const auto found = children_.find(job_id);
    if (found == children_.end() || found->second.ticket != ticket)
        return false;
    found->second.child = std::move(child);
    return true;
}

void CProcessThreadPool::remove_child(int job_id, std::uint64_t ticket) {
    std::lock_guard lock(mutex_);
    const auto found = children_.find(job_id);
    if (found != children_.end() && found->second.ticket == ticket)
        children_.erase(found);
}

} // namespace backends

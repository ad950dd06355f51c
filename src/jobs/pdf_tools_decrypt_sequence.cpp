/*
 * Walks item indexes on a thread of its own: each job is started, then the thread blocks on
 * `changed_` until `job_ended` reports that index or `stop` is called. `thread_mutex_` serialises
 * `run` and `stop` around the thread object. `mutex_` guards the walk's flags and is released
 * before `start` or `end` is called. `stop`, and so the destructor, joins the walk.
 */
#include "jobs/pdf_tools_decrypt_sequence.h"

#include <exception>

#include "foundation/log.h"

namespace jobs {

DecryptSequence::~DecryptSequence() {
    stop();
}

bool DecryptSequence::run(std::vector<int> indexes, start_function start, end_function end) {
    const std::lock_guard thread_lock(thread_mutex_);
    if (running())
        return false;
    // A finished walk clears `running_` before calling `end`, so its thread may still be joinable;
    // assigning to a joinable `std::thread` would call `std::terminate`.
    if (thread_.joinable())
        thread_.join(); // the last walk has ended; its thread is on its way out
    {
        const std::lock_guard lock(mutex_);
        running_ = true;
        stopping_ = false;
        awaited_ = -1;
        ended_ = false;
    }
    thread_ = std::thread([this, indexes = std::move(indexes), start = std::move(start),
                           end = std::move(end)]() mutable {
        try {
            walk(std::move(indexes), start, end);
        } catch (const std::exception& e) {
            log_error("[DecryptSequence::walk]%s", e.what());
        } catch (...) {
            log_error("[DecryptSequence::walk]unknown exception");
        }
        // Reached after a normal end, a stop or an exception alike, so `running()` always turns
        // false.
        const std::lock_guard lock(mutex_);
        running_ = false;
        awaited_ = -1;
    });
    return true;
}

bool DecryptSequence::running() const {
    const std::lock_guard lock(mutex_);
    return running_;
}

void DecryptSequence::job_ended(int index) {
    const std::lock_guard lock(mutex_);
    // Ends of other indexes are ignored: with 3 awaited, `job_ended(5)` changes nothing.
    if (index == awaited_) {
        ended_ = true;
        changed_.notify_all();
    }
}

void DecryptSequence::stop() {
    const std::lock_guard thread_lock(thread_mutex_);
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

void DecryptSequence::walk(std::vector<int> indexes, const start_function& start,
                           const end_function& end) {
    std::vector<int> started;
    for (const int index : indexes) {
        {
            // Awaited before the start: the job may end before the wait begins.
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            awaited_ = index;
            ended_ = false;
        }
        // `awaited_` is already set, so a job ending inside `start` sets `ended_` and the wait
        // returns at once.
        if (!start(index))
            continue;
        started.push_back(index);
        if (!wait_for_end())
            return;
    }
    {
        const std::lock_guard lock(mutex_);
        // A stop arriving after the last job still suppresses `end`.
        if (stopping_)
            return;
        awaited_ = -1;
        running_ = false; // a new walk may begin while the end is reported
    }
    end(started);
}

bool DecryptSequence::wait_for_end() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_ || stopping_; });
    return !stopping_;
}

} // namespace jobs

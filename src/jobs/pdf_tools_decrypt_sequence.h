#pragma once
// DecryptSequence: removes the passwords of several files one at a time. A walk starts the job
// of each file in order on a thread of its own and waits until that job has ended before it goes
// on; when the walk is over it reports the files it started.
//
// A file whose job does not start (the start function says so: a damaged file, an unticked or
// deleted row) is passed over at once, and a file whose row is deleted while it is waited for is
// given up with job_ended, so the walk never waits for a result that cannot come. Ends are
// matched by item index: the end of another job (a file started from its own row) never moves the
// walk on, and an end that arrives before the wait has begun is kept.
//
// Threads: run, job_ended, stop and running may be called from any thread. The start function
// and the end function run on the walk's thread, never with the sequence's mutex held; they must
// not call stop() (which joins that thread). Ownership: the sequence owns its thread and joins it
// in stop() and the destructor.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace jobs {

class DecryptSequence {
public:
    // Starts the job of the item; true when it started (the walk then waits for its end).
    using start_function = std::function<bool(int index)>;
    // Called once the walk has passed every file, with the indexes it started, in order; not
    // called when the walk was stopped.
    using end_function = std::function<void(const std::vector<int>& started)>;

    DecryptSequence() = default;
    ~DecryptSequence();
    DecryptSequence(const DecryptSequence&) = delete;
    DecryptSequence& operator=(const DecryptSequence&) = delete;

    // Walks the indexes in order; false (nothing happens) while a walk is under way. A walk is
    // over once it has passed every file, before its end function is called.
    bool run(std::vector<int> indexes, start_function start, end_function end);
    bool running() const;

    // The job of the item has ended (succeeded, failed, skipped) or never will (row deleted).
    void job_ended(int index);

    // Ends the walk: no further job is started, the end function is not called. Joins the walk.
    void stop();

private:
    void walk(std::vector<int> indexes, const start_function& start, const end_function& end);
    // Waits for the end of the awaited item; false when stopped.
    bool wait_for_end();

    mutable std::mutex mutex_; // guards the fields below
    std::condition_variable changed_;
    bool running_ = false;
    bool stopping_ = false;
    int awaited_ = -1;        // the index whose end the walk waits for; -1 none
    bool ended_ = false;      // the awaited job has ended
    std::thread thread_;      // touched by run() and stop() only
    std::mutex thread_mutex_; // serialises run() and stop() around thread_
};

} // namespace jobs

#pragma once
// An auto-reset event: set() wakes one wait() (or the next one, when none is waiting), and each
// wait() consumes the signal it returns on. Any thread; never throws except std::system_error
// from the standard library's primitives.

#include <condition_variable>
#include <mutex>

namespace cloud {

class AutoResetEvent {
public:
    void set() {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        changed_.notify_one();
    }

    // Blocks without a time limit until the event is set, then resets it.
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
    }

private:
    std::mutex mutex_; // guards signalled_
    std::condition_variable changed_;
    bool signalled_ = false;
};

} // namespace cloud

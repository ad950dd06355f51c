#pragma once
// POSIX named semaphores, the cross-process readiness signal between the workbench and the
// conversion service. All operations are thread-safe and never throw.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class named_semaphore {
public:
    // Opens the semaphore `name` ("/" followed by a name without further slashes), creating it
    // with count 0 and mode 0600 when it does not exist. nullptr and `error` (errno) on failure.
    static std::unique_ptr<named_semaphore> open(const std::string& name, int& error);

    ~named_semaphore();
    named_semaphore(const named_semaphore&) = delete;
    named_semaphore& operator=(const named_semaphore&) = delete;

    bool post();

    // Waits until the count is above 0 and takes one, or until the time-out (steady clock) has
    // passed. True when it was signalled.
    bool wait_for(std::chrono::milliseconds timeout);

    // Takes every pending count without waiting: a signal left over from an earlier run must not
    // count as this run's. The number taken.
    int drain();

    // Removes the name; processes that have it open keep using it.
    static bool remove(const std::string& name);

private:
    explicit named_semaphore(void* handle) : handle_(handle) {}
    void* handle_; // sem_t*
};

// `base` with "-" and the calling user's decimal id appended: names are machine-wide, and two
// users must never share one.
std::string per_user_name(std::string_view base);

} // namespace platform

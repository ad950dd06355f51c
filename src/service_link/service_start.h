#pragma once
// Internal to CAsposeService: the start of the service on its detached thread. The state is
// shared, so that the thread may outlive the controller at process end without touching it.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "service_link/service_config.h"

namespace platform {
class child_process;
class named_semaphore;
} // namespace platform

namespace service_link {

struct ServiceStart {
    s_service_config config; // the start thread's own copy, taken by init()
    std::unique_ptr<platform::named_semaphore> ready_event; // null when it could not be opened
    std::atomic<bool> ready{false};
    std::mutex mutex; // guards process and shutting_down; with `changed` for waits on them
    std::condition_variable changed;
    std::shared_ptr<platform::child_process> process;
    bool shutting_down = false;
    bool request_client = false; // the service has been accepted on the request socket

    // Told, on the start thread, how the start of a connection ended (true: the service signalled
    // and was accepted); answers whether the link now uses that connection. Called with
    // over_mutex held and never once shutting_down is set, so the controller, which sets
    // shutting_down and then takes over_mutex before it goes, is alive for the whole call.
    std::function<bool(int connection, bool ready)> on_over;
    std::mutex over_mutex;
};

// The base name of the service executable: the process name stale copies are found by.
std::string service_process_name(const s_service_config& config);

// The start thread's body (CAsposeService::start) for the service of `connection`: launch, wait
// for the ready signal, tell on_over, report the outcome, and show the error dialog when the link
// could not take the service into use. Never throws.
void run_service_start(const std::shared_ptr<ServiceStart>& start, int connection);

} // namespace service_link

#pragma once
// One supervised worker process. The slot starts the worker when a job needs it, hands it one
// request at a time over a private socket, and waits for its final result. A worker that crashes,
// or runs past the job's time limit (it is then killed), fails that job alone and is started
// afresh for the next one.
//
// Threads: run() is called by one thread at a time (the pool's thread that owns the slot); stop()
// may come from any thread and ends a run in progress. The watchdog thread is owned and joined by
// the slot.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "convertservice/frame_channel.h"
#include "convertservice/service_options.h"
#include "service_link/service_requests.h"

namespace platform {
class child_process;
class unix_listener;
} // namespace platform

namespace convertservice {

class worker_slot {
public:
    worker_slot(const service_options& options, std::string name);
    ~worker_slot();
    worker_slot(const worker_slot&) = delete;
    worker_slot& operator=(const worker_slot&) = delete;

    // The final result frame for the request: the worker's own, or the failure the slot saw
    // (worker not startable, crashed, timed out). `on_begin` is called once a worker is ready for
    // the request, just before it gets it.
    S_RPC_MESSAGE run(const s_service_request& request, const S_RPC_MESSAGE& frame,
                      std::chrono::milliseconds timeout, const std::function<void()>& on_begin);

    // Starts the worker ahead of the first job, so that it does not pay for the start. A failure
    // is left for the first run to meet again.
    void prepare();

    // Kills the worker; later runs fail at once.
    void stop();

private:
    bool ensure_worker(std::string& why);
    enum class handover { taken, worker_gone };
    handover hand_over(const S_RPC_MESSAGE& frame);
    std::optional<S_RPC_MESSAGE> exchange(); // the final result of the request handed over
    S_RPC_MESSAGE finish(const s_service_request& request, std::chrono::milliseconds timeout);
    std::string ending_of_worker();
    void drop_worker();

    // The watchdog calls `action` once `deadline` has passed unless disarmed first.
    void arm(std::chrono::milliseconds after, std::function<void()> action);
    bool disarm(); // true when the action had already run
    void watchdog_thread();

    const service_options options_;
    const std::string name_;
    std::shared_ptr<platform::child_process> child_; // the run's thread only
    std::unique_ptr<frame_channel> channel_;         // the run's thread only
    std::optional<S_RPC_MESSAGE> pending_final_;     // the run's thread only
    unsigned starts_ = 0;                            // the run's thread only

    std::mutex mutex_; // guards the watchdog's state below and child_ handed to stop()
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::function<void()> action_;
    bool fired_ = false;
    bool stopping_ = false;
    std::shared_ptr<platform::child_process> running_child_; // for stop()
    std::shared_ptr<platform::unix_listener> accepting_;     // for stop(): a start in progress
    std::thread watchdog_;
};

} // namespace convertservice

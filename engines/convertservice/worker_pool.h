#pragma once
// A queue of requests served by a fixed number of worker slots, each on a thread of its own.
// The service keeps two pools so that short work (page counts, scan checks) never waits behind a
// long conversion.
//
// Threads: submit() from any thread; results go to `send` on the pool's threads. The destructor
// kills the workers, drops what is still queued and joins the threads.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "convertservice/worker_slot.h"

namespace convertservice {

using frame_sender = std::function<void(const S_RPC_MESSAGE&)>;

class worker_pool {
public:
    worker_pool(const service_options& options, const std::string& name, int size,
                std::chrono::milliseconds timeout, frame_sender send);
    ~worker_pool();
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    void submit(s_service_request request, S_RPC_MESSAGE frame);

private:
    struct job {
        s_service_request request;
        S_RPC_MESSAGE frame;
    };

    void serve(worker_slot& slot);
    bool take(job& next);

    const std::chrono::milliseconds timeout_;
    const frame_sender send_;
    std::vector<std::unique_ptr<worker_slot>> slots_;
    std::mutex mutex_; // guards queue_ and stopping_
    std::condition_variable changed_;
    std::deque<job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace convertservice

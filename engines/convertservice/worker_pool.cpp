#include "convertservice/worker_pool.h"

#include "convertservice/result_frames.h"

namespace convertservice {

worker_pool::worker_pool(const service_options& options, const std::string& name, int size,
                         std::chrono::milliseconds timeout, frame_sender send)
    : timeout_(timeout), send_(std::move(send)) {
    for (int i = 0; i < size; ++i)
        slots_.push_back(std::make_unique<worker_slot>(options, name + std::to_string(i)));
    for (auto& slot : slots_)
        threads_.emplace_back([this, s = slot.get()] { serve(*s); });
}

worker_pool::~worker_pool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        changed_.notify_all();
    }
    for (auto& slot : slots_)
        slot->stop();
    for (auto& thread : threads_)
        thread.join();
}

void worker_pool::submit(s_service_request request, S_RPC_MESSAGE frame) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(job{std::move(request), std::move(frame)});
    changed_.notify_one();
}

bool worker_pool::take(job& next) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_)
        return false;
    next = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void worker_pool::serve(worker_slot& slot) {
    try {
        slot.prepare(); // while the service already takes requests
    } catch (const std::exception&) {
        // the first job starts the worker instead
    }
    job next;
    while (take(next)) {
        try {
            send_(slot.run(next.request, next.frame, timeout_, [&] {
                if (sends_progress(next.request.func_id))
                    send_(progress_frame(next.request));
            }));
        } catch (const std::exception& e) {
            send_(failure_frame(next.request, engine_failure, e.what()));
        } catch (...) {
            send_(failure_frame(next.request, engine_failure, "unknown failure"));
        }
    }
}

} // namespace convertservice

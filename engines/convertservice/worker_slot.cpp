#include "convertservice/worker_slot.h"

#include <system_error>
#include <unistd.h>

#include "convertservice/error_codes.h"
#include "convertservice/leftovers.h"
#include "convertservice/result_frames.h"
#include "platform/child_process.h"
#include "platform/encoding.h"

namespace convertservice {
namespace {

// Long enough for a loaded machine to start a process; a worker loads its engines lazily.
constexpr std::chrono::seconds kStartLimit{30};

} // namespace

worker_slot::worker_slot(const service_options& options, std::string name)
    : options_(options), name_(std::move(name)), watchdog_([this] { watchdog_thread(); }) {}

worker_slot::~worker_slot() {
    stop();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    watchdog_.join();
    channel_.reset();
    child_.reset(); // kills and reaps a worker still running
}

void worker_slot::stop() {
    std::shared_ptr<platform::child_process> child;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        child = running_child_;
        changed_.notify_all();
    }
    if (child)
        child->terminate();
}

void worker_slot::arm(std::chrono::milliseconds after, std::function<void()> action) {
    const std::lock_guard lock(mutex_);
    deadline_ = std::chrono::steady_clock::now() + after;
    action_ = std::move(action);
    fired_ = false;
    changed_.notify_all();
}

bool worker_slot::disarm() {
    const std::lock_guard lock(mutex_);
    deadline_.reset();
    action_ = nullptr;
    return fired_;
}

void worker_slot::watchdog_thread() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!deadline_) {
            changed_.wait(lock);
            continue;
        }
        if (changed_.wait_until(lock, *deadline_) == std::cv_status::timeout && deadline_ &&
            std::chrono::steady_clock::now() >= *deadline_) {
            fired_ = true;
            deadline_.reset();
            auto action = std::move(action_);
            lock.unlock();
            if (action)
                action(); // kills a process or cancels a wait: never throws
            lock.lock();
        }
    }
}

bool worker_slot::ensure_worker(std::string& why) {
    if (child_ && channel_)
        return true;
    drop_worker();
    const auto socket =
        options_.sockets / ("convertservice-" + std::to_string(::getpid()) + "-" + name_ + ".sock");
    int error = 0;
    std::shared_ptr<platform::unix_listener> listener =
        platform::unix_listener::listen(socket, error);
    if (!listener) {
        why = "cannot make the worker socket: " + std::system_category().message(error);
        return false;
    }
    try {
        child_ = platform::child_process::start(
            platform::gbk_path(options_.executable),
            {"--worker", platform::gbk_path(socket), "--parent", std::to_string(::getpid())});
    } catch (const std::exception& e) {
        why = std::string("cannot start a worker: ") + e.what();
        return false;
    }
    {
        const std::lock_guard lock(mutex_);
        running_child_ = child_;
        if (stopping_)
            child_->terminate();
    }
    arm(kStartLimit, [child = child_, listener] {
        child->terminate();
        listener->cancel();
    });
    std::unique_ptr<platform::unix_stream> client;
    const auto status = listener->accept_same_user(client, error, {});
    disarm();
    uid_t uid = 0;
    pid_t pid = 0;
    if (status != platform::unix_listener::accept_status::accepted || !client->peer(uid, pid) ||
        pid != child_->pid()) {
        why = "the worker did not connect";
        drop_worker();
        return false;
    }
    channel_ = std::make_unique<frame_channel>(std::move(client));
    return true;
}

// Progress notices of the worker are not relayed: the pool sends its own when the job begins.
std::optional<S_RPC_MESSAGE> worker_slot::exchange(const S_RPC_MESSAGE& frame) {
    if (!channel_->write(frame))
        return std::nullopt;
    while (auto reply = channel_->read()) {
        if (reply->kind == kFinalResult)
            return reply;
    }
    return std::nullopt;
}

// A worker only closes its socket by ending; the kill makes sure wait() cannot block.
std::string worker_slot::ending_of_worker() {
    child_->terminate();
    const auto ending = child_->wait();
    if (ending.signalled)
        return "the worker process was ended by signal " + std::to_string(ending.code);
    return "the worker process exited with status " + std::to_string(ending.code);
}

void worker_slot::drop_worker() {
    channel_.reset();
    if (child_)
        child_->terminate();
    child_.reset();
    const std::lock_guard lock(mutex_);
    running_child_.reset();
}

S_RPC_MESSAGE worker_slot::run(const s_service_request& request, const S_RPC_MESSAGE& frame,
                               std::chrono::milliseconds timeout,
                               const std::function<void()>& on_begin) {
    std::string why;
    if (!ensure_worker(why))
        return failure_frame(request, service_unavailable, why);
    on_begin();
    arm(timeout, [child = child_] { child->terminate(); });
    auto reply = exchange(frame);
    const bool fired = disarm();
    if (reply && !fired)
        return *reply;
    if (reply) { // finished just as the time ran out: the answer stands, the worker is gone
        drop_worker();
        return *reply;
    }
    const pid_t pid = child_->pid();
    if (fired) {
        drop_worker();
        remove_leftovers(request, pid);
        return failure_frame(request, timed_out,
                             "the work took longer than " + std::to_string(timeout.count() / 1000) +
                                 " s and was stopped");
    }
    const std::string ending = ending_of_worker();
    drop_worker();
    remove_leftovers(request, pid);
    return failure_frame(request, worker_crashed,
                         "the engine failed on this document (" + ending + ")");
}

} // namespace convertservice

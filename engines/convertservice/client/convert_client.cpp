#include "convertservice/client/convert_client.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <unistd.h>

#include "platform/child_process.h"
#include "platform/encoding.h"
#include "platform/named_semaphore.h"
#include "platform/runtime_dir.h"
#include "service_link/service_config.h"

namespace convertservice {

namespace {

// The process id in "<prefix><pid>-<n>..." names; 0 when the name is not one of ours.
int owner_of(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0)
        return 0;
    int pid = 0;
    for (std::size_t i = prefix.size(); i < name.size() && std::isdigit(name[i]) != 0; ++i)
        pid = pid * 10 + (name[i] - '0');
    return pid;
}

bool gone(int pid) {
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Socket folders and ready semaphores of clients whose process has ended.
void sweep_leftovers(const std::filesystem::path& runtime) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, error)) {
        if (gone(owner_of(entry.path().filename().string(), "convert-"))) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
    const std::string suffix = "-" + std::to_string(::geteuid());
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            gone(owner_of(name, "sem.kalpora-convert-")))
            platform::named_semaphore::remove("/" + name.substr(4)); // without "sem."
    }
}

} // namespace

std::unique_ptr<convert_client> convert_client::start(const client_options& options,
                                                      std::string& error) {
    const auto runtime = platform::runtime_dir();
    if (!runtime) {
        error = "the runtime folder cannot be used";
        return nullptr;
    }
    sweep_leftovers(*runtime);
    std::unique_ptr<convert_client> client(new convert_client());
    static std::atomic<int> clients{0}; // several clients in one process each get their own
    const std::string tag =
        "convert-" + std::to_string(::getpid()) + "-" + std::to_string(++clients);
    client->folder_ = *runtime / tag;
    std::error_code ec;
    std::filesystem::create_directory(client->folder_, ec);
    if (ec) {
        error = "cannot make " + client->folder_.string() + ": " + ec.message();
        return nullptr;
    }
    client->ready_name_ = platform::per_user_name("/kalpora-" + tag);
    int code = 0;
    client->ready_ = platform::named_semaphore::open(client->ready_name_, code);
    if (!client->ready_) {
        error = "cannot make the ready semaphore: " + std::system_category().message(code);
        return nullptr;
    }
    // The socket paths travel in GBK; a folder it cannot carry exactly would make sockets
    // elsewhere.
    const auto carried = platform::exact_gbk_path(client->folder_);
    if (!carried) {
        error = "the runtime folder " + client->folder_.string() +
                " has a name the service's encoding cannot carry";
        return nullptr;
    }
    const auto program = platform::exact_gbk_path(options.service);
    if (!program) {
        error = "the service program " + options.service.string() +
                " has a name the service's encoding cannot carry";
        return nullptr;
    }
    const std::string folder = *carried + "/";
    client->pipes_ = std::make_unique<CPipeServer>(folder + kResultPipeName,
                                                   folder + kRequestPipeName, client.get());
    client->register_listener(client.get(),
                              [c = client.get()](S_RPC_RESULT& r) { c->on_result(r); });
    client->pipes_->start();
    std::vector<std::string> args{"--sockets", folder, "--ready-event", client->ready_name_};
    args.insert(args.end(), options.extra.begin(), options.extra.end());
    try {
        client->service_ = platform::child_process::start(*program, args);
    } catch (const std::exception& e) {
        error = std::string("cannot start the service: ") + e.what();
        return nullptr;
    }
    client->gone_task_ = client->register_task({client.get(), 0, 0, false});
    client->watcher_ = std::thread([c = client.get()] { c->watch_service(); });
    if (!client->ready_->wait_for(options.ready_timeout)) {
        error = "the service did not become ready";
        return nullptr;
    }
    // The service connects before it posts, but our listener thread may not have accepted it yet;
    // a request written before then would be dropped.
    if (!client->pipes_->wait_request_client(options.ready_timeout)) {
        error = "the service did not connect to the request socket";
        return nullptr;
    }
    return client;
}

convert_client::~convert_client() {
    if (service_)
        service_->terminate();
    if (watcher_.joinable())
        watcher_.join();
    service_.reset();
    pipes_.reset();
    stop_dispatcher();
    ready_.reset();
    platform::named_semaphore::remove(ready_name_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void convert_client::watch_service() {
    try {
        service_->wait();
        // The results it sent before it ended are read and queued once the socket ends.
        pipes_->wait_result_listener_ended(std::chrono::seconds(10));
        S_RPC_RESULT gone;
        gone.iTaskID = gone_task_;
        gone.iKind = kFinalResult;
        post_result(gone);
    } catch (...) {
        // a wait that cannot be ended early only costs the caller its time-out
    }
}

bool convert_client::service_ended() {
    const std::lock_guard lock(mutex_);
    return gone_;
}

int convert_client::service_pid() const {
    return service_ ? service_->pid() : 0;
}

void convert_client::on_pipe_message(const S_RPC_MESSAGE& message) {
    if (auto result = parse_result(message))
        post_result(*result);
}

void convert_client::on_result(S_RPC_RESULT& result) {
    progress_fn progress;
    {
        const std::lock_guard lock(mutex_);
        if (result.iTaskID == gone_task_) {
            gone_ = true;
            arrived_.notify_all();
            return;
        }
        if (result.iKind == kFinalResult) {
            finals_[result.iTaskID] = result;
            arrived_.notify_all();
            return;
        }
        const auto found = progress_.find(result.iTaskID);
        if (found != progress_.end())
            progress = found->second;
    }
    if (progress)
        progress(result);
}

std::optional<S_RPC_RESULT> convert_client::send_and_wait(int task, const S_RPC_MESSAGE& message,
                                                          std::chrono::milliseconds timeout,
                                                          const progress_fn& on_progress) {
    if (message.length == 0) {
        cancel_rpc_task(task);
        return std::nullopt;
    }
    {
        const std::lock_guard lock(mutex_);
        progress_[task] = on_progress;
    }
    if (pipes_->write(message) == 0) { // the service is gone: no answer can come
        {
            const std::lock_guard lock(mutex_);
            progress_.erase(task);
        }
        cancel_rpc_task(task);
        return std::nullopt;
    }
    return wait_final(task, timeout);
}

std::optional<S_RPC_RESULT>
convert_client::send_raw(const std::function<S_RPC_MESSAGE(int task)>& make,
                         std::chrono::milliseconds timeout) {
    const int task = register_task({this, 0, 0, false});
    pipes_->write(make(task));
    return wait_final(task, timeout);
}

std::optional<S_RPC_RESULT> convert_client::wait_final(int task,
                                                       std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const bool answered =
        arrived_.wait_for(lock, timeout, [&] { return finals_.count(task) != 0 || gone_; });
    progress_.erase(task);
    if (!answered || finals_.count(task) == 0)
        return std::nullopt;
    S_RPC_RESULT result = finals_[task];
    finals_.erase(task);
    return result;
}

} // namespace convertservice

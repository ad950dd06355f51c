#include "service_link/aspose_service.h"

#include <exception>
#include <thread>

#include "foundation/log.h"
#include "foundation/shell.h"
#include "foundation/text.h"
#include "platform/child_process.h"
#include "platform/named_semaphore.h"
#include "service_link/service_start.h"

CAsposeService& CAsposeService::instance() {
    static CAsposeService service(default_service_config());
    return service;
}

namespace {

// The texts of the answers the link makes itself (GBK, as every result text).
std::string service_gone_text() {
    return utility::utf8_to_gbk("转换服务意外退出，请重新转换");
}

std::string service_not_started_text() {
    return utility::utf8_to_gbk("转换服务未能启动，请重新转换");
}

} // namespace

CAsposeService::CAsposeService(s_service_config config)
    : config_(std::move(config)), start_(std::make_shared<service_link::ServiceStart>()) {
    int error = 0;
    start_->ready_event = platform::named_semaphore::open(config_.ready_event, error);
    if (!start_->ready_event) {
        log_error("[CAsposeService::CAsposeService]cannot open the ready event %s, ERROR=%d",
                  config_.ready_event.c_str(), error);
    }
    start_->on_over = [this](int connection, bool ready) {
        return on_start_over(connection, ready);
    };
    pipe_server_ = make_pipe_server(connection_);
}

// Delivery stops before anything the calls use is released: a callback that is running may still
// call the service, and from here on such a call does nothing.
CAsposeService::~CAsposeService() {
    closing_ = true;
    std::shared_ptr<platform::child_process> process;
    {
        const std::lock_guard lock(start_->mutex);
        start_->shutting_down = true;
        process = std::move(start_->process);
        start_->changed.notify_all();
    }
    if (start_->ready_event) {
        start_->ready_event->post(); // releases a start thread still waiting
    }
    if (process) {
        process->terminate();
    }
    process.reset();
    {
        // A start thread telling its news finishes first (a write it makes to the ended service
        // fails at once); none begins from here on.
        const std::lock_guard over(start_->over_mutex);
    }
    stop_dispatcher();
    std::unique_ptr<CPipeServer> server;
    {
        const std::lock_guard lock(link_mutex_);
        server = std::move(pipe_server_);
        outbox_.clear();
    }
    server.reset(); // outside the lock: its result listener may be waiting for it
}

std::unique_ptr<CPipeServer> CAsposeService::make_pipe_server(int connection) {
    return std::make_unique<CPipeServer>(
        config_.result_pipe, config_.request_pipe, this,
        [this](const std::string& path, const std::string& body) { report(path, body); },
        [start = start_] {
            const std::lock_guard lock(start->mutex);
            start->request_client = true;
            start->changed.notify_all();
        },
        [this, connection] { on_service_gone(connection); });
}

void CAsposeService::set_report_sender(service_link::ReportSender sender) {
    const std::lock_guard lock(hooks_mutex_);
    config_.send_report = std::move(sender);
}

void CAsposeService::set_error_dialog(std::shared_ptr<IServiceErrorDialog> dialog) {
    const std::lock_guard lock(hooks_mutex_);
    config_.error_dialog = std::move(dialog);
}

void CAsposeService::set_dotnet_versions(std::function<std::vector<std::string>()> versions) {
    const std::lock_guard lock(hooks_mutex_);
    config_.dotnet_versions = std::move(versions);
}

void CAsposeService::report(const std::string& path, const std::string& body) {
    service_link::ReportSender sender;
    {
        const std::lock_guard lock(hooks_mutex_);
        sender = config_.send_report;
    }
    service_link::send_report(sender, path, body);
}

// Stale copies are ended before the sockets exist, so that none of them can take the place of
// the new service as a socket's one client; a signal a stale copy left is discarded.
void CAsposeService::init() {
    std::call_once(init_once_, [this] {
        {
            const std::lock_guard lock(hooks_mutex_);
            start_->config = config_;
        }
        utility::kill_process(service_link::service_process_name(start_->config));
        if (start_->ready_event) {
            start_->ready_event->drain();
        }
        pipe_server_->start();
        launch_start(1);
    });
}

void CAsposeService::launch_start(int connection) {
    try {
        std::thread([start = start_, connection] {
            service_link::run_service_start(start, connection);
        }).detach();
    } catch (const std::exception& e) {
        log_error("[CAsposeService::start]%s", e.what());
        on_start_over(connection, false);
        const std::lock_guard lock(start_->mutex);
        start_->ready = true;
        start_->changed.notify_all();
    }
}

// On the calling thread, which has just moved the link to `connection`: the old sockets are
// closed (their listeners joined, their names freed), our old service process is ended, and the
// new service is started on fresh sockets as at init(). Stale copies of other runs are no longer
// looked for: they were ended at init(), and a command-line client's private service is not ours.
void CAsposeService::restart_service(int connection) {
    log_debug("[CAsposeService::restart]starting the conversion service again (connection %d)",
              connection);
    try {
        std::unique_ptr<CPipeServer> old;
        {
            const std::lock_guard lock(link_mutex_);
            old = std::move(pipe_server_);
        }
        old.reset();
        std::shared_ptr<platform::child_process> process;
        {
            const std::lock_guard lock(start_->mutex);
            process = std::move(start_->process);
            start_->request_client = false;
        }
        if (process) {
            process->terminate();
        }
        process.reset();
        auto fresh = make_pipe_server(connection);
        fresh->start();
        {
            const std::lock_guard lock(link_mutex_);
            if (!closing_) {
                pipe_server_ = std::move(fresh);
            }
        }
        if (fresh) {
            return; // shutting down: the fresh sockets go again
        }
        if (start_->ready_event) {
            start_->ready_event->drain(); // a signal the old start left is not the new one's
        }
    } catch (const std::exception& e) {
        log_error("[CAsposeService::restart]%s", e.what());
        on_start_over(connection, false);
        return;
    } catch (...) {
        log_error("[CAsposeService::restart]unknown exception");
        on_start_over(connection, false);
        return;
    }
    launch_start(connection);
}

bool CAsposeService::on_start_over(int connection, bool ready) {
    try {
        const std::lock_guard lock(link_mutex_);
        if (closing_ || connection != connection_ || link_ != link_state::starting) {
            return false;
        }
        if (ready && !abandoned_ && pipe_server_) {
            link_ = link_state::connected;
            for (const auto& message : outbox_) {
                pipe_server_->write(message);
            }
            outbox_.clear();
            return true;
        }
        end_connection_locked(connection, service_not_started_text());
        log_error("[CAsposeService::start]the conversion service of connection %d is not ready; "
                  "its tasks have failed",
                  connection);
    } catch (const std::exception& e) {
        log_error("[CAsposeService::start]%s", e.what());
    } catch (...) {
        log_error("[CAsposeService::start]unknown exception");
    }
    return false;
}

void CAsposeService::on_service_gone(int connection) {
    std::shared_ptr<platform::child_process> process;
    {
        const std::lock_guard lock(link_mutex_);
        if (closing_ || connection != connection_) {
            return;
        }
        if (link_ == link_state::starting) {
            // Its start is waiting for a signal that will not come: wake it, and it ends the
            // start as failed.
            abandoned_ = true;
            if (start_->ready_event) {
                start_->ready_event->post();
            }
            return;
        }
        if (link_ != link_state::connected) {
            return;
        }
        end_connection_locked(connection, service_gone_text());
        const std::lock_guard start_lock(start_->mutex);
        process = std::move(start_->process);
    }
    log_error("[CAsposeService::on_service_gone]the conversion service has ended; the tasks it "
              "had not answered have failed");
    if (process) {
        process->terminate(); // it may have closed the stream and lived on
    }
}

void CAsposeService::end_connection_locked(int connection, const std::string& why) {
    link_ = link_state::ended;
    outbox_.clear();
    end_connection(connection, RPC_SERVICE_ENDED, why);
}

bool CAsposeService::is_ready() const {
    return start_->ready;
}

bool CAsposeService::wait_ready(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(start_->mutex);
    return start_->changed.wait_for(lock, timeout, [this] { return start_->ready.load(); });
}

void CAsposeService::on_pipe_message(const S_RPC_MESSAGE& message) {
    try {
        if (auto result = parse_result(message)) {
            post_result(*result);
        }
    } catch (const std::exception& e) {
        log_error("[CAsposeService::on_pipe_message]%s", e.what());
    } catch (...) {
        log_error("[CAsposeService::on_pipe_message]unknown exception");
    }
}

// Registering before sending: no answer can arrive before its registration. The task is tagged
// with its connection under the link's lock, so the end of that connection, which takes the same
// lock, always finds it.
template <typename Request>
int CAsposeService::call(int func_id, service_link::TaskRegistration registration,
                         const Request& request) {
    if (closing_) {
        return 0;
    }
    registration.func_id = func_id;
    int restart = 0;
    int task_id = 0;
    {
        const std::lock_guard lock(link_mutex_);
        if (closing_) {
            return 0;
        }
        if (link_ == link_state::ended) {
            link_ = link_state::starting;
            abandoned_ = false;
            restart = ++connection_;
        }
        registration.connection = connection_;
        task_id = register_task(registration);
        auto message = build_request(func_id, task_id, request);
        if (link_ == link_state::connected) {
            pipe_server_->write(message);
        } else {
            outbox_.push_back(std::move(message));
        }
    }
    if (restart != 0) {
        restart_service(restart);
    }
    return task_id;
}

int CAsposeService::pdf_to_other(int export_format, const std::string& input,
                                 const std::string& output, const std::vector<int>& excluded_pages,
                                 const s_pdf_to_other_options& options, int item_index,
                                 const void* owner) {
    return call(RPC_PDF_TO_OTHER, {owner, item_index, 0, false},
                s_pdf_to_other_request{export_format, input, output, excluded_pages, options});
}

int CAsposeService::office_to_pdf(int group, int import_format, const std::string& input,
                                  const std::string& output, const std::vector<int>& excluded_pages,
                                  const std::string& extra_text, bool one_page, int item_index,
                                  const void* owner) {
    return call(RPC_OFFICE_TO_PDF, {owner, item_index, group, false},
                s_office_to_pdf_request{import_format, input, output, excluded_pages, extra_text,
                                        one_page});
}

int CAsposeService::images_to_pdf(int group, const std::vector<std::string>& images,
                                  const std::string& output, bool uniform_size, int uniform_mode,
                                  bool compress, int item_index, const void* owner) {
    return call(RPC_IMAGES_TO_PDF, {owner, item_index, group, false},
                s_images_to_pdf_request{images, output, uniform_size, uniform_mode, compress});
}

int CAsposeService::office_page_count(int group, int import_format, const std::string& path,
                                      int item_index, const void* owner) {
    return call(RPC_OFFICE_PAGE_COUNT, {owner, item_index, group, false},
                s_office_page_count_request{import_format, path});
}

int CAsposeService::pdf_page_count(const std::string& path, int item_index, const void* owner) {
    return call(RPC_PDF_PAGE_COUNT, {owner, item_index, 0, false}, s_pdf_path_request{path});
}

int CAsposeService::pdf_operation(int operation, const std::string& input,
                                  const std::string& output, const std::vector<int>& excluded_pages,
                                  const s_pdf_tool_options& options, int item_index,
                                  const void* owner) {
    return call(RPC_PDF_OPERATION, {owner, item_index, operation, false},
                s_pdf_operation_request{operation, input, output, excluded_pages, options});
}

int CAsposeService::pdf_merge(int operation, const std::vector<std::string>& inputs,
                              const std::string& output,
                              const std::vector<std::vector<int>>& excluded_pages, int item_index,
                              const void* owner) {
    return call(RPC_PDF_MERGE, {owner, item_index, operation, false},
                s_pdf_merge_request{inputs, output, excluded_pages});
}

int CAsposeService::pdf_is_scanned(const std::string& path, int item_index, const void* owner) {
    return call(RPC_PDF_IS_SCANNED, {owner, item_index, 0, false}, s_pdf_path_request{path});
}

int CAsposeService::pdf_to_jpeg_pages(const std::string& pdf, const std::string& folder,
                                      const std::vector<int>& excluded_pages, int item_index,
                                      const void* owner) {
    return call(RPC_PDF_TO_JPEG_PAGES, {owner, item_index, 0, false},
                s_pdf_to_jpeg_pages_request{pdf, folder, excluded_pages});
}

int CAsposeService::image_to_jpeg(const std::string& image, const std::string& jpeg, int item_index,
                                  const void* owner) {
    return call(RPC_IMAGE_TO_JPEG, {owner, item_index, 0, false},
                s_image_to_jpeg_request{image, jpeg});
}

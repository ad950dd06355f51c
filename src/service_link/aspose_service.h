#pragma once
// CAsposeService: the program's one handle on the conversion service. It starts the service,
// says when the first start attempt is over (is_ready), offers one call per service function,
// and delivers every result to the owner that made the call (CDispatchResult).
//
// Threads: instance() and every call may be used from any thread. init() runs once on the
// user-interface thread; each start runs on a detached thread that waits for the service's ready
// signal and reports. Service calls never wait for the service: each registers its task, then
// writes the request, or, while a start is under way, keeps it until the service is ready.
//
// The service's end: when the service's result stream ends (it closed it, crashed or was killed),
// every task still pending on that connection is answered once with RPC_SERVICE_ENDED and a text
// saying so, after the results it sent before it went; the same happens to the tasks of a start
// that ends without a ready service. The next call then starts a new service the way init() does,
// on fresh sockets, and is sent once that one is ready (only our own service process is ended;
// other copies of the program are left alone after init()).
//
// Shut-down (destructor): from its first step every service call does nothing and returns 0;
// signal the ready semaphore once more, end the service process, stop the dispatcher (queued
// results are dropped, a running callback is waited for unless the destructor runs inside it),
// then stop both sockets (listeners joined).

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service_link/dispatch_result.h"
#include "service_link/pipe_server.h"
#include "service_link/service_config.h"

namespace service_link {
struct ServiceStart; // the state the detached start thread shares with the controller
}

class CAsposeService : public CPipeEventHandler, public CDispatchResult {
public:
    // The process-wide controller, made with default_service_config() on first use and destroyed
    // at process end.
    static CAsposeService& instance();

    explicit CAsposeService(s_service_config config);
    ~CAsposeService() override;

    // The hooks that modules above this one provide; call before init().
    void set_report_sender(service_link::ReportSender sender);
    void set_error_dialog(std::shared_ptr<IServiceErrorDialog> dialog);
    void set_dotnet_versions(std::function<std::vector<std::string>()> versions);

    // Ends stale copies of the service, makes both sockets, then launches the service and waits
    // for it on a detached thread. Later calls do nothing.
    void init();

    // True once the first start attempt is over, whether or not the service answered. Never false
    // again, also while a later start is under way (calls then wait in the link, not in the tabs).
    bool is_ready() const;
    // Waits for is_ready(); false when the time ran out first.
    bool wait_ready(std::chrono::milliseconds timeout) const;

    // Service calls: the task id, at once; 0 once destruction has begun. item_index is copied into
    // every result's iItemIndex; owner is the key of the listener that receives the results. The
    // first call after the service's end starts a new one.
    int pdf_to_other(int export_format, const std::string& input, const std::string& output,
                     const std::vector<int>& excluded_pages, const s_pdf_to_other_options& options,
                     int item_index, const void* owner);
    int office_to_pdf(int group, int import_format, const std::string& input,
                      const std::string& output, const std::vector<int>& excluded_pages,
                      const std::string& extra_text, bool one_page, int item_index,
                      const void* owner);
    int images_to_pdf(int group, const std::vector<std::string>& images, const std::string& output,
                      bool uniform_size, int uniform_mode, bool compress, int item_index,
                      const void* owner);
    int office_page_count(int group, int import_format, const std::string& path, int item_index,
                          const void* owner);
    int pdf_page_count(const std::string& path, int item_index, const void* owner);
    int pdf_operation(int operation, const std::string& input, const std::string& output,
                      const std::vector<int>& excluded_pages, const s_pdf_tool_options& options,
                      int item_index, const void* owner);
    int pdf_merge(int operation, const std::vector<std::string>& inputs, const std::string& output,
                  const std::vector<std::vector<int>>& excluded_pages, int item_index,
                  const void* owner);
    int pdf_is_scanned(const std::string& path, int item_index, const void* owner);
    int pdf_to_jpeg_pages(const std::string& pdf, const std::string& folder,
                          const std::vector<int>& excluded_pages, int item_index,
                          const void* owner);
    int image_to_jpeg(const std::string& image, const std::string& jpeg, int item_index,
                      const void* owner);

    // On the result listener thread: parse and queue.
    void on_pipe_message(const S_RPC_MESSAGE& message) override;

private:
    enum class link_state {
        starting,  // the service of connection_ is being started: requests wait in outbox_
        connected, // it is ready: requests are written at once
        ended,     // it has gone (or never became ready): the next call starts another
    };

    template <typename Request>
    int call(int func_id, service_link::TaskRegistration registration, const Request& request);
    void report(const std::string& path, const std::string& body);
    std::unique_ptr<CPipeServer> make_pipe_server(int connection);
    void launch_start(int connection);
    void restart_service(int connection);
    // The start thread's news (ServiceStart::on_over): whether the link now uses the service.
    bool on_start_over(int connection, bool ready);
    // On the result listener thread: the service's result stream of `connection` has ended.
    void on_service_gone(int connection);
    // Answers every pending task of the connection (link_mutex_ held).
    void end_connection_locked(int connection, const std::string& why);

    std::mutex hooks_mutex_; // guards the hooks of config_ until init() hands them to the start
    s_service_config config_;
    // Guards pipe_server_, link_, connection_, abandoned_ and outbox_; taken before the
    // dispatcher's mutex and the write mutex, never while either is held. Requests are written
    // under it, so they reach the service in the order their tasks were made.
    std::mutex link_mutex_;
    std::unique_ptr<CPipeServer> pipe_server_; // the sockets of connection_
    link_state link_ = link_state::starting;
    int connection_ = 1;                // counts the services started in this run
    bool abandoned_ = false;            // the service being started went before it was ready
    std::vector<S_RPC_MESSAGE> outbox_; // requests made while the service is being started
    std::shared_ptr<service_link::ServiceStart>
        start_; // holds the service process and the ready flag
    std::once_flag init_once_;
    std::atomic<bool> closing_{false}; // set first by the destructor: calls then do nothing
};

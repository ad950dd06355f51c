#pragma once
// Where the service link finds the service and its sockets, how long it waits, and the hooks that
// other modules (the HTTP client, the window toolkit, the runtime probe) provide. The program uses
// default_service_config(); tests make their own.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service_link/report_sender.h"
#include "service_link/service_error_dialog.h"

inline constexpr const char* kResultPipeName = "tessal_20210302_SR";
inline constexpr const char* kRequestPipeName = "tessal_20210302_SW";
inline constexpr const char* kServiceReadyEvent = "/aspose-service-20210205";
inline constexpr const char* kServiceExecutable = "convertservice.exe";

namespace service_link {

// What the start-failure report tells about the machine (collected at start-up).
struct StartFacts {
    int os_major_version = 0;
    std::string cpu_name;
    int available_memory_mb = 0;
    std::string disk;
};

} // namespace service_link

struct s_service_config {
    std::string result_pipe;  // GBK path of the result socket
    std::string request_pipe; // GBK path of the request socket
    std::string ready_event;  // name of the ready semaphore
    std::string service_path; // GBK path of the service executable; its base name is the
                              // process name that stale copies are found by
    std::vector<std::string> service_arguments; // the service's command line after its path
    std::chrono::milliseconds ready_timeout{60000};

    service_link::ReportSender send_report;            // none: reports are only logged
    std::shared_ptr<IServiceErrorDialog> error_dialog; // none: nothing is shown
    std::function<void()> open_support_page;
    std::function<std::vector<std::string>()> dotnet_versions; // runtime versions found
    std::function<service_link::StartFacts()> start_facts;
};

// The installation's layout: the sockets in the runtime folder, "/aspose-service-20210205-<uid>",
// "service/convertservice.exe" under the program folder, a 60 s wait, the support page opener
// and the system facts; the service is told the installation's worker memory bound when it sets
// one ("--worker-memory-mb"). No report sender, dialog or runtime probe: the program sets them.
s_service_config default_service_config();

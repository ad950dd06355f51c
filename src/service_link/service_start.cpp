#include "service_link/service_start.h"

#include <exception>
#include <optional>

#include "foundation/log.h"
#include "foundation/number_text.h"
#include "foundation/shell.h"
#include "platform/child_process.h"
#include "platform/named_semaphore.h"

namespace service_link {

namespace {

// CAsposeService::call_convert_service: the service path and the installation's arguments (none
// unless it bounds the workers' memory), our environment.
void call_convert_service(ServiceStart& start) {
    try {
        auto process = platform::child_process::start(start.config.service_path,
                                                      start.config.service_arguments);
        const std::lock_guard lock(start.mutex);
        if (start.shutting_down) {
            process->terminate();
        } else {
            start.process = std::move(process);
        }
    } catch (const std::exception& e) {
        log_error("[CAsposeService::call_convert_service]%s", e.what());
    }
}

// True when the service signalled; false when the time ran out or we are shutting down.
bool wait_for_ready(ServiceStart& start) {
    if (start.ready_event) {
        const bool signalled = start.ready_event->wait_for(start.config.ready_timeout);
        const std::lock_guard lock(start.mutex);
        return signalled && !start.shutting_down;
    }
    std::unique_lock lock(start.mutex);
    start.changed.wait_for(lock, start.config.ready_timeout, [&] { return start.shutting_down; });
    return false;
}

// The service signals after connecting, but our accept of that connection may still be on its
// way; requests written before it would be lost. So readiness also waits for the accept.
bool wait_for_request_client(ServiceStart& start) {
    constexpr auto kAcceptGrace = std::chrono::seconds(5);
    std::unique_lock lock(start.mutex);
    start.changed.wait_for(lock, kAcceptGrace,
                           [&] { return start.request_client || start.shutting_down; });
    return start.request_client && !start.shutting_down;
}

// Tells the controller, unless it is going; nullopt then.
std::optional<bool> tell_over(ServiceStart& start, int connection, bool ready) {
    const std::lock_guard over(start.over_mutex);
    {
        const std::lock_guard lock(start.mutex);
        if (start.shutting_down) {
            return std::nullopt;
        }
    }
    return start.on_over ? start.on_over(connection, ready) : ready;
}

void mark_ready(ServiceStart& start) {
    const std::lock_guard lock(start.mutex);
    start.ready = true;
    start.changed.notify_all();
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) {
        text += (text.empty() ? "" : ",") + item;
    }
    return text;
}

void report_ready(const ServiceStart& start, double seconds) {
    const std::string text = foundation::fixed_text(seconds);
    send_report(start.config.send_report, "stats/dotnetcall", "{\"timecost\":" + text + "}");
    log_debug("[CAsposeService::start]Call Service Time:%s", text.c_str());
}

void report_failure(const ServiceStart& start) {
    const auto& config = start.config;
    const std::string versions = config.dotnet_versions ? joined(config.dotnet_versions()) : "";
    const int running = utility::is_process_running(service_process_name(config)) ? 1 : 0;
    const StartFacts facts = config.start_facts ? config.start_facts() : StartFacts{};
    const std::string info =
        "[CAsposeService::start][Microsoft .NET Framework Versions=" + versions +
        ",bProcessIsRun=" + std::to_string(running) +
        ",iMajorVersion=" + std::to_string(facts.os_major_version) + ",cpu=" + facts.cpu_name +
        ",iAvailPhysMemory=" + std::to_string(facts.available_memory_mb) + ",hdd=" + facts.disk +
        "]Failed to call the service!!!";
    const std::string text = runerror_body(info);
    send_report(config.send_report, "stats/runerror", text);
    log_error("%s", info.c_str());
    if (config.error_dialog && config.error_dialog->show() == ServiceErrorChoice::contact &&
        config.open_support_page) {
        config.open_support_page();
    }
}

} // namespace

std::string service_process_name(const s_service_config& config) {
    const auto slash = config.service_path.rfind('/');
    return slash == std::string::npos ? config.service_path : config.service_path.substr(slash + 1);
}

void run_service_start(const std::shared_ptr<ServiceStart>& start, int connection) {
    try {
        const auto begin = std::chrono::steady_clock::now();
        call_convert_service(*start);
        const bool signalled = wait_for_ready(*start);
        const bool accepted = signalled && wait_for_request_client(*start);
        const auto in_use = tell_over(*start, connection, accepted);
        mark_ready(*start);
        if (!in_use) {
            return;
        }
        if (*in_use) {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
            report_ready(*start, elapsed.count());
        } else {
            report_failure(*start);
        }
    } catch (const std::exception& e) {
        log_error("[CAsposeService::start]%s", e.what());
    } catch (...) {
        log_error("[CAsposeService::start]unknown exception");
    }
}

} // namespace service_link

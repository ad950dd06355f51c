#include "backends/helper_process.h"

#include <exception>
#include <system_error>

#include "backends/partial_outputs.h"
#include "backends/process_thread_pool.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "platform/child_process.h"

namespace backends {
namespace {

HelperResult cancelled() {
    return {HelperResult::Outcome::cancelled, 0, {}};
}

HelperResult start_failed(const std::string& executable, int error_code, const char* reason) {
    log_error("[run_helper_process]%s: %s", executable.c_str(), reason);
    return {HelperResult::Outcome::not_started, error_code != 0 ? error_code : -1,
            kStartFailedText};
}

HelperResult exited(const std::string& executable, const platform::child_exit& exit) {
    if (!exit.signalled)
        return {HelperResult::Outcome::exited, exit.code, {}};
    log_error("[run_helper_process]%s ended by signal %d", executable.c_str(), exit.code);
    return {HelperResult::Outcome::exited, 128 + exit.code, {}};
}

} // namespace

HelperResult run_child_process(CProcessThreadPool& pool, int job_id, const std::string& executable,
                               const std::vector<std::string>& arguments) {
    const auto ticket = pool.register_child(job_id);
    if (ticket == 0)
        return cancelled();

    std::shared_ptr<platform::child_process> child;
    try {
        child = platform::child_process::start(executable, arguments);
    } catch (const std::system_error& e) {
        pool.remove_child(job_id, ticket);
        return start_failed(executable, e.code().value(), e.what());
    } catch (const std::exception& e) {
        pool.remove_child(job_id, ticket);
        return start_failed(executable, -1, e.what());
    }

    if (!pool.set_child(job_id, ticket, child)) {
        // Cancelled while it was being started: it must not outlive its job.
        child->terminate();
        child->wait();
        remove_partial_outputs(arguments, child->pid());
        return cancelled();
    }
    const auto exit = child->wait();
    pool.remove_child(job_id, ticket);
    if (child->terminated()) {
        remove_partial_outputs(arguments, child->pid());
        return cancelled();
    }
    return exited(executable, exit);
}

HelperResult run_helper_process(CProcessThreadPool& pool, int job_id,
                                const HelperCommand& command) {
    try {
        if (command.program.empty())
            return start_failed("(no helper)", -1, "no helper program for this job");
        if (!command.work_dir.empty())
            utility::create_dir(command.work_dir);
        return run_child_process(pool, job_id, utility::program_dir() + command.program,
                                 command.arguments);
    } catch (const std::exception& e) {
        return start_failed(command.program, -1, e.what());
    }
}

} // namespace backends

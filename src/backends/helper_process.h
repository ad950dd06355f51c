#pragma once
// One helper program run for one job on a pool thread: register the job, start the helper, wait
// for it, forget the job.
//
// A helper gets its arguments as an argument vector (never through a shell, so a path with blanks
// or quotes arrives as one argument), the program's environment, no terminal, and standard streams
// on /dev/null; it reports only through its exit code (see "platform/child_process.h").
//
// Typical use inside a task of the tab's pool, where the task marks the item started and hands
// every result except the cancelled one to the tab's result handler:
//
//     pool->add_task({[pool = pool.get(), item] {
//         item->started = true;
//         auto result = run_helper_process(*pool, item->index, com2pdf_command(...));
//         if (!result.cancelled())
//             on_helper_result(item, result.exit_code, result.error);
//     }, item->index});

#include <string>
#include <vector>

#include "backends/helper_commands.h"

namespace backends {

class CProcessThreadPool;

struct HelperResult {
    enum class Outcome {
        exited,      // the helper ran and ended: exit_code 0 is success, anything else failure
        cancelled,   // cancel_task or stop() ended the job: no result is delivered, and the
                     // helper's temporary output files are gone (partial_outputs.h)
        not_started, // the helper could not be started: a failure with `error` and exit_code
    };
    Outcome how = Outcome::exited;
    // The helper's exit status; 128 + the signal's number when a signal ended it; the system's
    // error number when it could not be started.
    int exit_code = 0;
    // Empty unless the helper could not be started: " CreateProcess failed".
    std::string error;

    bool cancelled() const { return how == Outcome::cancelled; }
    bool succeeded() const { return how == Outcome::exited && exit_code == 0; }
};

// Text of a job whose helper could not be started.
inline constexpr const char* kStartFailedText = " CreateProcess failed";

// Runs the helper `command.program` from the program folder (utility::program_dir) with its
// arguments, creating `command.work_dir` first when it is not empty. Blocks the calling pool
// thread until the helper ends. Never throws.
HelperResult run_helper_process(CProcessThreadPool& pool, int job_id, const HelperCommand& command);

// The same for an executable given by its full GBK path.
HelperResult run_child_process(CProcessThreadPool& pool, int job_id, const std::string& executable,
                               const std::vector<std::string>& arguments);

} // namespace backends

// The helpers of recognition on this machine: "ocrdoc.exe" for Word and Excel, "ocrtxt.exe" for
// text.
#include "cloud/ocr_local.h"

#include <memory>

#include "backends/helper_process.h"
#include "backends/process_thread_pool.h"
#include "cloud/ocr_service.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/log.h"

namespace cloud {

// Builds the argument list as type, output path, one-sheet flag, then every page in order, with no
// work directory; an empty pages list gives only the first three arguments.
backends::HelperCommand ocrdoc_command(bool excel, const std::string& output_path, bool one_sheet,
                                       const std::vector<std::string>& pages) {
    backends::HelperCommand command{
        kOcrDocHelper, {excel ? "xlsx" : "docx", output_path, one_sheet ? "1" : "0"}, {}};
    command.arguments.insert(command.arguments.end(), pages.begin(), pages.end());
    return command;
}

} // namespace cloud

namespace {

constexpr int kCancelledExit = -1;

// The exit code of a helper run; a cancelled run stops the job, so that its caller reports
// nothing.
int exit_code_of(const backends::HelperResult& result, std::atomic<bool>& stop) {
    // Setting the shared stop flag halts the rest of the job too, and -1 is returned in place of
    // an exit code.
    if (result.cancelled()) {
        stop = true;
        return kCancelledExit;
    }
    return result.exit_code;
}

} // namespace

int COcrService::run_helper(int job_index, const backends::HelperCommand& command,
                            backends::CProcessThreadPool& pool) {
    try {
        // The work directory is created before the helper starts; an empty one means none is
        // created.
        if (!command.work_dir.empty())
            utility::create_dir(command.work_dir);
        const auto result = backends::run_child_process(
            pool, job_index, helper_dir_ + command.program, command.arguments);
        // Error text is logged, but the exit code alone still decides the result.
        if (!result.error.empty())
            log_error("[COcrService]%s:%s", command.program.c_str(), result.error.c_str());
        return exit_code_of(result, *stop_flag);
    } catch (const std::exception& e) {
        log_error("[COcrService]%s: %s", command.program.c_str(), e.what());
        // An exception also yields -1 but, unlike a cancel, leaves the stop flag alone.
        return kCancelledExit;
    }
}

int COcrService::run_local(bool excel, const std::string& output_path, bool one_sheet,
                           const std::vector<std::string>& pages, int job_index,
                           backends::CProcessThreadPool* pool, int failure) {
    std::unique_ptr<backends::CProcessThreadPool> own_pool;
    // When no pool is given, a private pool of one thread is made and destroyed on return.
    if (pool == nullptr) {
        own_pool = std::make_unique<backends::CProcessThreadPool>(1);
        pool = own_pool.get();
    }
    const int exit =
        run_helper(job_index, cloud::ocrdoc_command(excel, output_path, one_sheet, pages), *pool);
    if (exit == 0)
        return 0;
    log_error("[COcrService]%s failed for job %d: %d", cloud::kOcrDocHelper, job_index, exit);
    // Every non-zero exit, cancels included, becomes the caller's failure code.
    return failure;
}

int COcrService::image_to_text(const cloud::OcrImageJob& job, backends::CProcessThreadPool& pool) {
    // Returns the helper's raw exit code, or -1 when the run is cancelled or throws.
    return run_helper(job.index,
                      backends::ocrtxt_image_command(job.source_path, job.output_path, job.index,
                                                     utility::zoomdir_dir()),
                      pool);
}

int COcrService::pdf_to_text(const cloud::OcrPdfJob& job, backends::CProcessThreadPool& pool) {
    // Like image_to_text, with the excluded pages added to the ocrtxt command.
    return run_helper(job.index,
                      backends::ocrtxt_pdf_command(job.source_path, job.output_path, job.index,
                                                   job.excluded_pages, utility::zoomdir_dir()),
                      pool);
}

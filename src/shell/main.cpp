// The workbench's entry point: logging and the start banner, the screen, the main window and its
// message loop, then the exit banner. Files named on the command line go to the pages that take
// them, in this run or, when a workbench already runs, in that one.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "shell/command_line_files.h"
#include "shell/crash_handler.h"
#include "shell/crash_report.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "shell/workbench.h"
#include "toolkit/qt/qt_backend.h"
#include "toolkit/ui_loop.h"

namespace {

// The files of the command line as native paths; names of no file are reported and left out.
std::vector<std::filesystem::path> files_to_open(int argc, char** argv) {
    std::vector<std::string> missing;
    std::error_code error;
    const auto here = std::filesystem::current_path(error);
    auto files = shell::command_line_files({argv + 1, argv + argc}, here, missing);
    for (const auto& name : missing)
        std::fprintf(stderr, "kalpora: %s is not a file\n", name.c_str());
    return files;
}

shell::InstanceRequest request_for(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> left_out;
    auto request = shell::instance_request_for(files, left_out);
    for (const auto& path : left_out)
        std::fprintf(stderr, "kalpora: %s is one file too many to hand over\n", path.c_str());
    return request;
}

void open_in_window(const std::vector<std::filesystem::path>& files) {
    if (auto* window = CMainWindow::instance())
        shell::open_files(*window, files);
}

// A later start's request: the window comes forward and takes its files.
void take_request(const shell::InstanceRequest& request) {
    shell::bring_to_front("MainWindow");
    if (request.command == shell::InstanceCommand::open_files)
        open_in_window({request.paths.begin(), request.paths.end()});
}

} // namespace

int main(int argc, char** argv) {
    if (const auto crash = shell::parse_crash_report_args(argc, argv)) {
        toolkit::qt::screen screen(argc, argv); // the crash handler started us: report and tell
        return shell::run_crash_reporter(*crash);
    }
    const auto files = files_to_open(argc, argv);
    // Static: the lock must outlive the service controller's shut-down after main returns, or a new
    // start could make its sockets while this run's shut-down still removes them.
    static shell::SingleInstance instance;
    if (instance.try_acquire(request_for(files)) == shell::SingleInstance::start::forwarded)
        return 1; // the running workbench shows its window and takes the files
    init_logging();
    log_debug("/****************************KALPORA START*****************************");
    shell::install_crash_handler();
    shell::crash_if_asked_by_test();
    int code = 0;
    try {
        toolkit::qt::screen screen(argc, argv);
        instance.on_request(take_request);
        // Runs once the loop runs, when the window and its pages exist.
        if (!files.empty())
            toolkit::post_to_ui([files] { open_in_window(files); });
        shell::use_program_skin();
        code = shell::run_workbench();
    } catch (const std::exception& e) {
        log_error("[main]%s", e.what());
    }
    instance.stop_listening(); // the window is gone: a new start now waits for this run to end
    // The loop is over: release waiting threads before the process-wide objects go.
    toolkit::ui_loop::instance().reset();
    log_debug("****************************KALPORA EXIT******************************/");
    return code;
}

/*
 * Lays out the program as an installation below a temporary folder and runs it on a script of
 * steps. The constructor writes the settings and user folders, then either links the real service
 * and helpers from the build folder or puts stub office and OCR files and a scripted fake service
 * in place. run writes the steps to a script file and spawns the program with an environment
 * pointing its automation switch at that script and at a transcript file, and waits up to the
 * deadline. The transcript, failed-step and debug-log readers read back what that run left behind,
 * so they are meant to be called after run.
 */
#include "shell/program/program_installation.h"

#include <fstream>
#include <future>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/named_semaphore.h"
#include "support/fake_service_script.h"

namespace program_test {
namespace fs = std::filesystem;

namespace {

// Hard links where the file system allows them (the helpers are large), copies elsewhere.
void link_or_copy(const fs::path& from, const fs::path& to) {
    // The error_code form reports a failed link instead of throwing, so the copy below takes over,
    // for example across file systems.
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void install_real_programs(const fs::path& program) {
    // The helpers and the service are taken from the folder holding the built program.
    const fs::path bin = fs::path(KALPORA_PROGRAM).parent_path();
    for (const char* helper : {"com2pdf.exe", "ocrdoc.exe", "ocrtxt.exe", "pdf2cad.exe"})
        link_or_copy(bin / helper, program / helper);
    // Neither linking nor copying creates parent folders, so service/ must exist first.
    fs::create_directories(program / "service");
    link_or_copy(bin / "service/convertservice.exe", program / "service/convertservice.exe");
}

} // namespace

program_installation::program_installation(const test_support::http_server& server,
                                           service_kind kind,
                                           const std::vector<std::string>& extra_settings)
    : kind_(kind) {
    program_ = dir_.path() / "program";
    fs::create_directories(program_);
    link_or_copy(KALPORA_PROGRAM, program_ / "kalpora");
    // The web view's engine and error page, which the program loads from its folder.
    const fs::path bin = fs::path(KALPORA_PROGRAM).parent_path();
    for (const char* file : {"kalpora_web.so", "error.html"})
        if (fs::exists(bin / file))
            link_or_copy(bin / file, program_ / file);
    // The two server URLs come first and any extra settings follow, one per line.
    std::ofstream settings(program_ / "kalpora.conf");
    settings << "api_base_url=" << server.url("api/") << "\nsite_base_url=" << server.url("site/")
             << "\n";
    for (const auto& line : extra_settings)
        settings << line << "\n";
    settings.close();
    for (const char* folder : {"home/Desktop", "home/Documents", "run", "docs"})
        fs::create_directories(dir_.path() / folder);
    // run becomes XDG_RUNTIME_DIR in run(), which is kept to owner-only access (0700).
    fs::permissions(dir_.path() / "run", fs::perms::owner_all);
    // The real kind stops here, without the stub office, tessdata or fake service.
    if (kind == service_kind::real) {
        install_real_programs(program_);
        return;
    }
    for (const char* folder : {"office", "tessdata"})
        fs::create_directories(dir_.path() / folder);
    // What the runtime probe looks for, so that no installer is offered.
    for (const char* file : {"soffice", "libswlo.so", "libsclo.so", "libslideshowlo.so"})
        std::ofstream(dir_.path() / "office" / file);
    for (const char* file : {"chi_sim.traineddata", "eng.traineddata"})
        std::ofstream(dir_.path() / "tessdata" / file);
    test_support::fake_service_script script;
    // The fake service's sockets lie under run/, which is the runtime folder given to the program.
    script.result_socket = dir_.path() / "run/kalpora/tessal_20210302_SR";
    script.request_socket = dir_.path() / "run/kalpora/tessal_20210302_SW";
    script.ready_event = platform::per_user_name("/aspose-service-20210205");
    test_support::install_fake_service(program_, "convertservice.exe", script);
}

int program_installation::run(const std::vector<std::string>& steps,
                              std::chrono::seconds deadline) {
    // The script is rewritten on each run and closed before the spawn, so the program reads every
    // step.
    std::ofstream script(dir_.path() / "script");
    for (const auto& step : steps)
        script << step << "\n";
    script.close();
    std::vector<std::string> env = {
        "HOME=" + (dir_.path() / "home").string(),
        "XDG_CONFIG_HOME=" + (dir_.path() / "home/.config").string(),
        "XDG_RUNTIME_DIR=" + (dir_.path() / "run").string(),
        "QT_QPA_PLATFORM=offscreen",
        "KALPORA_AUTOMATION=" + (dir_.path() / "script").string(),
        "KALPORA_AUTOMATION_LOG=" + transcript_path().string(),
        "PATH=/usr/bin:/bin",
    };
    // The fake kind points the program at the stub folders; the real kind passes on the caller's
    // own values.
    if (kind_ == service_kind::fake) {
        env.push_back("KALPORA_LIBREOFFICE_PROGRAM=" + (dir_.path() / "office").string());
        env.push_back("TESSDATA_PREFIX=" + (dir_.path() / "tessdata").string());
    } else {
        // The real service's office profiles and fonts are found as the service tests find them.
        for (const char* name : {"KALPORA_LIBREOFFICE_PROGRAM", "TESSDATA_PREFIX", "LANG"})
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
    }
    // envp points into the strings of env, so env must outlive the spawn; the list ends with a
    // null.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = (program_ / "kalpora").string();
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = 0;
    // -2 marks a failed start, apart from -1 (killed at the deadline) and -3 (not a normal exit).
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -2;
    // waitpid runs on its own thread so that wait_for can bound the wait by the deadline.
    auto waited = std::async(std::launch::async, [pid] {
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    });
    if (waited.wait_for(deadline) != std::future_status::ready) {
        kill(pid, SIGKILL);
        // After the kill the child is reaped before returning, so no waiting thread outlives the
        // call.
        waited.wait();
        return -1;
    }
    int status = waited.get();
    // An exit(0) gives 0, while a death by signal gives -3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

std::vector<std::string> program_installation::transcript() const {
    std::vector<std::string> lines;
    // A missing transcript, as when the program never started, gives no lines.
    std::ifstream in(transcript_path());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> program_installation::failed_steps() const {
    std::vector<std::string> failed;
    for (const auto& line : transcript())
        if (line.rfind("fail ", 0) == 0)
            failed.push_back(line);
    return failed;
}

std::string program_installation::debug_log() const {
    std::string all;
    std::error_code error;
    // A missing log folder only sets the error, giving an empty string; the files are joined in
    // directory order.
    for (const auto& entry : fs::directory_iterator(program_ / "log/Debug", error))
        all += test_support::read_file(entry.path());
    return all;
}

} // namespace program_test

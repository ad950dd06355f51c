// The conversion service dies in the middle of a job in the real workbench: the test kills the
// service process the workbench started (by its pid, nothing else) while a long PDF is being
// converted. The row must leave "converting" and show the failure, and a conversion started
// afterwards must work on a new service.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "program_installation.h"
#include "support/http_server.h"
#include "support/test_documents.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A PDF of `count` pages of Helvetica text with a few strokes.
std::string long_pdf(int count) {
    std::vector<std::string> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back("Page " + std::to_string(i + 1) + " of a long report");
    return test_support::text_pages_pdf(pages);
}

void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

bool has_line(const fs::path& file, const std::string& wanted, bool& failed) {
    std::ifstream in(file);
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        found = found || line == wanted;
        failed = failed || line.rfind("fail ", 0) == 0 || line == "done";
    }
    return found;
}

// Waits, on the folder's change notices, until the transcript holds `wanted`. False when a step
// failed, the script ended or the deadline passed first.
bool wait_for_transcript_line(const fs::path& transcript, const std::string& wanted,
                              std::chrono::seconds deadline) {
    const int notices = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notices < 0)
        return false;
    const std::shared_ptr<void> close_notices(nullptr, [notices](void*) { ::close(notices); });
    if (::inotify_add_watch(notices, transcript.parent_path().c_str(),
                            IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE) < 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        bool failed = false;
        if (has_line(transcript, wanted, failed))
            return true;
        if (failed)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left <= 0ms)
            return false;
        pollfd wait{notices, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
        char events[4096];
        while (::read(notices, events, sizeof events) > 0) {
        }
    }
}

// The process running the installation's service program as the service (its workers run the
// same program with "--worker"); 0 when there is none or more than one.
pid_t service_process(const fs::path& service_program) {
    const fs::path wanted = fs::weakly_canonical(service_program);
    pid_t found = 0;
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) != wanted || error)
            continue;
        const std::string arguments = test_support::read_file(entry.path() / "cmdline");
        if (arguments.find(std::string("\0--worker\0", 10)) != std::string::npos)
            continue;
        found = static_cast<pid_t>(std::stoi(name));
        ++count;
    }
    return count == 1 ? found : 0;
}

TEST(service_end_window, a_service_killed_mid_job_fails_the_row_and_the_next_job_starts_a_new_one) {
    test_support::http_server server;
    program_test::program_installation install(server, program_test::service_kind::real);
    const fs::path docs = install.documents();
    // Sixty pages to pictures keep the service busy for many seconds.
    write_file(docs / "long report.pdf", long_pdf(60));
    write_file(docs / "short.pdf", long_pdf(1));

    // KALPORA_SHOTS_DIR, when set, receives a picture of the failed row (for looking at).
    const char* shots = std::getenv("KALPORA_SHOTS_DIR");
    const auto shot = [&](const std::string& name) {
        return shots == nullptr ? std::string("# no picture")
                                : "shot " + std::string(shots) + "/service_end_" + name + ".png";
    };
    const std::string converting = "wait 30 visible progressHL";
    const std::vector<std::string> steps = {
        "window MainWindow.xml",
        "sleep 3",
        "click pdf2FileBtn",
        "page 1",
        "drop " + (docs / "long report.pdf").string(),
        "wait 30 visible pdfToOtherList",
        "click toImageOpt",
        "select imgFormatCb 1",
        "click convertBtn",
        converting,
        // The test kills the service here.
        "wait 30 visible failedHL",
        "hidden progressHL",
        "wait 10 visible convertBtn",
        shot("failed"),
        // The failed row is unticked at the end of its batch; the new file is ticked.
        "drop " + (docs / "short.pdf").string(),
        "click convertBtn",
        "wait 120 window dlg/openDlg.xml",
        "click closeBtn",
        "wait 10 visible convertBtn",
        "click closeBtn",
        "click okBtn",
    };
    auto run = std::async(std::launch::async, [&] { return install.run(steps, 300s); });
    const fs::path transcript = install.home().parent_path() / "transcript";
    pid_t killed = 0;
    if (wait_for_transcript_line(transcript, "ok " + converting, 120s)) {
        killed = service_process(install.program() / "service/convertservice.exe");
        if (killed > 0)
            ::kill(killed, SIGKILL);
    }
    const int status = run.get();
    std::string lines;
    for (const auto& line : install.transcript())
        lines += line + "\n";
    ASSERT_GT(killed, 0) << "the service was not found while the job ran\n" << lines;
    ASSERT_EQ(status, 0) << lines << install.debug_log();

    int pictures = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(docs / "short_png", error)) {
        const std::string bytes = test_support::read_file(entry.path());
        pictures += bytes.size() > 20 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
                    bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
    }
    EXPECT_EQ(pictures, 1) << "the job after the service's end made no whole picture";
    // The row's failure says why, in the error log as in its tooltip.
    std::string errors;
    std::error_code listing;
    for (const auto& entry : fs::directory_iterator(install.program() / "log/ErrorLog", listing))
        errors += test_support::read_file(entry.path());
    EXPECT_NE(errors.find(utility::utf8_to_gbk("转换服务意外退出")), std::string::npos) << errors;
    EXPECT_EQ(service_process(install.program() / "service/convertservice.exe"), 0)
        << "a service outlived the workbench";
}

} // namespace

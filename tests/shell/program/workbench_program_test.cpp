// Starts the real kalpora program in a folder laid out as an installation (its settings pointing
// at a recording server, the fake conversion service in place of the real one), shows its window on
// Qt's offscreen platform, visits every page by clicking and leaves through the exit dialog, all
// through the program's test switch (src/shell/automation.h).
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "shell/program/program_installation.h"
#include "support/http_server.h"

namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

TEST(workbench_program, shows_every_page_and_leaves_through_the_exit_dialog) {
    test_support::http_server server;
    server.answer("/api/stats/run", {.body = R"({"success":true})"});
    program_test::program_installation install(server, program_test::service_kind::fake);
    const strings steps = {
        "window MainWindow.xml",
        "page 0",
        "hidden exportDirH",
        "click pdf2FileBtn",
        "page 1",
        "visible exportDirH",
        "click backHomeBtn",
        "page 0",
        "click commonBtn4",
        "page 2",
        "click backHomeBtn",
        "click mergeBtn",
        "page 3",
        "click backHomeBtn",
        "click img2FileBtn",
        "page 4",
        "select exportDirCb 1",
        "visible customDirH",
        "click backHomeBtn",
        "click closeBtn",
        "window dlg/ExitDlg.xml",
        "click cancelBtn",
        "window MainWindow.xml",
        "click closeBtn",
        "click okBtn",
    };
    ASSERT_EQ(install.run(steps), 0) << "the program did not end by itself";
    strings expected;
    for (const auto& step : steps)
        expected.push_back("ok " + step);
    strings got = install.transcript();
    if (!got.empty() && got.back() == "done")
        got.pop_back();
    // A step that opens a dialog is written down when the dialog has closed, after the steps
    // that answered it: compare the verdicts, not their order.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);

    // The run report of the start-up refresh reached the server.
    EXPECT_TRUE(server.wait_for_requests(1, std::chrono::seconds(5)));
    bool run_report = false;
    for (const auto& request : server.requests())
        run_report |= request.path == "/api/stats/run";
    EXPECT_TRUE(run_report);
    // The fake service was started and answered ready; the log ends with the exit banner.
    std::string log = install.debug_log();
    EXPECT_NE(log.find("Microsoft .NET Framework Version=service,office,ocr"), std::string::npos);
    EXPECT_NE(log.find("[CAsposeService::start]Call Service Time"), std::string::npos) << log;
    EXPECT_NE(log.rfind("KALPORA EXIT"), std::string::npos);
    // The exit saved the export choice and removed the temporary folder.
    EXPECT_TRUE(fs::exists(install.home() / ".config/kalpora/tokeninfo/loginconfig.dat"));
    EXPECT_FALSE(fs::exists(install.home() / "Documents/kalpora/tmp"));
}

} // namespace

namespace {

// The installation with the real service and helpers, which the tabs' window tests build on: the
// runtime probe finds what it needs on this machine (no installer), and the service answers ready.
TEST(workbench_program, starts_the_real_service_of_an_installation) {
    test_support::http_server server;
    program_test::program_installation install(server, program_test::service_kind::real);
    ASSERT_EQ(install.run({"window MainWindow.xml", "sleep 2", "click pdf2FileBtn", "page 1",
                           "click closeBtn", "click okBtn"}),
              0);
    EXPECT_TRUE(install.failed_steps().empty()) << install.failed_steps().front();
    const std::string log = install.debug_log();
    EXPECT_NE(log.find("[CAsposeService::start]Call Service Time"), std::string::npos) << log;
    EXPECT_EQ(log.find("CInstallComponentDlg"), std::string::npos) << log;
}

} // namespace

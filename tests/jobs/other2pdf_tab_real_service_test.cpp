// The other-to-PDF page on the headless driver with the real conversion service of this build,
// where the service's answers matter: a merge whose first image is deleted while it runs.
//
// The service runs privately (its own sockets and ready semaphore) under a starter script, so no
// other test's service is touched. Skipped when the build has no service.

#include <chrono>
#include <filesystem>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "jobs/other2pdf_tab.h"
#include "private_service.h"
#include "support/solid_png.h"
#include "support/temp_dir.h"
#include "tab_test_support.h"
#include "toolkit/headless_driver.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A 64 x 48 PNG of one grey.
std::string grey_png(int level) {
    return test_support::solid_png(64, 48, std::string(1, static_cast<char>(level)));
}

class Other2PdfRealService : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path service = jobs_test::private_service::built();
        if (!fs::exists(service))
            GTEST_SKIP() << "no conversion service built at " << service;
        ASSERT_TRUE(service_.start(work_, "other2pdf")) << "the service did not start";

        work_.write("other2pdf_real_host.xml", std::string(jobs_test::kOther2PdfHostLayout));
        toolkit::CPaintManagerUI::SetResourcePath(work_.gbk());
        toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
        jobs::Other2PdfTabSetup setup;
        setup.timers = &timers_;
        setup.dialogs = &dialogs_;
        setup.service = jobs::aspose_other2pdf_service(service_.controller());
        setup.office_installed = [] { return false; };
        setup.wordcopy_dir = work_.gbk() + "wordcopy/";
        window_ = std::make_unique<jobs_test::other2pdf_host>(setup, "Other2PdfRealHost",
                                                              "other2pdf_real_host.xml");
        ASSERT_TRUE(window_->Create(nullptr, "other2pdf"));
        window_->ShowWindow();
        driver_.pump();
    }

    void TearDown() override {
        window_.reset();
        driver_.pump();
        toolkit::CPaintManagerUI::SetResourceArchive(nullptr);
        toolkit::CPaintManagerUI::SetResourcePath("");
        service_.stop();
    }

    COther2PdfTab& tab() { return *window_->tab; }
    std::string document(const std::string& name, const std::string& bytes) {
        work_.write("docs/" + name, bytes);
        return work_.gbk() + "docs/" + name;
    }
    void wait_for(const std::function<bool()>& condition, const char* what) {
        ASSERT_TRUE(driver_.pump_until(condition, 180s)) << "timed out waiting for " << what;
    }

    test_support::temp_dir work_;
    jobs_test::private_service service_;
    toolkit::headless_driver driver_;
    boost::asio::io_context timers_;
    jobs_test::recording_tab_dialogs dialogs_;
    std::unique_ptr<jobs_test::other2pdf_host> window_;
};

TEST_F(Other2PdfRealService, MergeWhoseFirstImageIsDeletedStillEndsForTheOthers) {
    ASSERT_TRUE(driver_.click("fromImageOpt"));
    tab().add_files({document("one.png", grey_png(40)), document("two.png", grey_png(120)),
                     document("three.png", grey_png(200))});
    const auto items = tab().list(jobs::kImageGroup)->items();
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(driver_.click("convertBtn1"));
    ASSERT_TRUE(driver_.click(jobs::row_control(items[0]->row, "delBtnL")));
    wait_for([&] { return tab().running_jobs(jobs::kImageGroup) == 0; }, "the merge to end");
    EXPECT_TRUE(items[1]->succeeded && items[2]->succeeded);
    EXPECT_EQ(items[1]->output_path, work_.gbk() + "docs/one.pdf");
    EXPECT_TRUE(fs::exists(work_.path() / "docs/one.pdf"));
}

} // namespace

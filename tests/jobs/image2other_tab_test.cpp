// The image-to-other tab in a window of the headless driver. Recognition is a scripted stand-in
// (codes by file name, jobs held until released), except where the real ocrtxt.exe launch is
// checked with a stand-in helper script that the cancel must kill. Outcome reports go to a
// recording server.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "foundation/install_settings.h"
#include "foundation/text.h"
#include "jobs/image2other_tab.h"
#include "platform/encoding.h"
#include "service_link/aspose_service.h"
#include "service_link/service_codes.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "tab_test_support.h"
#include "toolkit/button.h"
#include "toolkit/combo.h"
#include "toolkit/headless_driver.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"
#include "toolkit/window_impl_base.h"

namespace {

using namespace std::chrono_literals;
using jobs::image2other_item;
namespace fs = std::filesystem;

std::string gbk(const char* utf8) {
    return utility::utf8_to_gbk(utf8);
}

// Recognition by script: the code for each file name (0 when not named); `hold` keeps every job
// running until release() or until its job is stopped.
class scripted_ocr {
public:
    jobs::s_image2other_ocr back_ends() {
        auto run = [this](bool text) {
            return [this, text](const image2other_item& item, backends::CProcessThreadPool&,
                                const jobs::adopt_stop_flag& adopt) {
                auto stop = std::make_shared<std::atomic<bool>>(false);
                adopt(stop);
                return run_job(item, text, *stop);
            };
        };
        return {run(false), run(true)};
    }

    void release() {
        const std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }
    void set_hold() {
        const std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void set_code(const std::string& file_name, int code) {
        const std::lock_guard lock(mutex_);
        codes_[file_name] = code;
    }
    // "doc:" or "txt:" and the file name of every job run, in order.
    std::vector<std::string> ran() const {
        const std::lock_guard lock(mutex_);
        return ran_;
    }
    int most_at_once() const {
        const std::lock_guard lock(mutex_);
        return most_at_once_;
    }
    int running() const {
        const std::lock_guard lock(mutex_);
        return running_;
    }

private:
    int run_job(const image2other_item& item, bool text, const std::atomic<bool>& stop) {
        std::unique_lock lock(mutex_);
        ran_.push_back((text ? "txt:" : "doc:") + item->file_name);
        most_at_once_ = std::max(most_at_once_, ++running_);
        // The stop flag has no notification: look at it now and then.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (hold_ && !stop && std::chrono::steady_clock::now() < deadline)
            changed_.wait_for(lock, 10ms);
        --running_;
        const auto code = codes_.find(item->file_name);
        return code == codes_.end() ? 0 : code->second;
    }

    mutable std::mutex mutex_; // guards everything below
    std::condition_variable changed_;
    bool hold_ = false;
    std::map<std::string, int> codes_;
    std::vector<std::string> ran_;
    int running_ = 0;
    int most_at_once_ = 0;
};

struct tab_parts {
    CAsposeService* service = nullptr;
    boost::asio::io_context* timers = nullptr;
    jobs::TabDialogs* dialogs = nullptr;
    jobs::s_image2other_setup setup;
};

class host_window : public toolkit::WindowImplBase {
public:
    explicit host_window(tab_parts parts) : parts_(std::move(parts)) {}
    std::string GetWindowClassName() const override { return "Image2OtherHost"; }
    std::string GetSkinFile() override { return "image2other_host.xml"; }
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view name) override {
        if (name != "ImgToOtherTab")
            return nullptr;
        auto made = std::make_unique<CImage2OtherTab>(*parts_.service, *parts_.timers,
                                                      *parts_.dialogs, *this, parts_.setup);
        tab = made.get();
        return made;
    }
    CImage2OtherTab* tab = nullptr;

private:
    tab_parts parts_;
};

class Image2OtherTab : public ::testing::Test {
protected:
    Image2OtherTab() {
        auto settings = foundation::install_settings();
        settings.api_base_url = server_.url("api/");
        settings.usage_reports = true;
        foundation::replace_install_settings(settings);
        server_.answer("/api/stats/usage", {.body = R"({"success":true})"});
        server_.answer("/api/stats/failed", {.body = R"({"success":true})"});
        folder_.write("image2other_host.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1100,720"><VerticalLayout><ImgToOtherTab name="mainTab4"/></VerticalLayout></Window>)");
        toolkit::CPaintManagerUI::SetResourcePath(folder_.gbk());
        toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
    }
    ~Image2OtherTab() override {
        ocr_.release();
        window_.reset();
        driver_.pump();
        toolkit::CPaintManagerUI::SetResourceArchive(nullptr);
        toolkit::CPaintManagerUI::SetResourcePath("");
    }

    // Builds the window; `ocr` empty: the scripted recognition.
    void open(jobs::s_image2other_ocr ocr = {}) {
        tab_parts parts{&service_, &timers_, &dialogs_, {}};
        parts.setup.ocr = ocr.to_document ? std::move(ocr) : ocr_.back_ends();
        parts.setup.service_ready = [this] { return ready_; };
        window_ = std::make_unique<host_window>(std::move(parts));
        ASSERT_TRUE(window_->Create(nullptr, "image2other")) << "the host window cannot be built";
        window_->ShowWindow();
        driver_.pump();
    }

    CImage2OtherTab& tab() { return *window_->tab; }
    std::vector<image2other_item> items() { return tab().jobs()->list().items(); }
    std::vector<std::string> files(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const auto& name : names) {
            folder_.write("pics/" + name, "picture " + name);
            paths.push_back(folder_.gbk() + "pics/" + name);
        }
        return paths;
    }
    // Pumps until the condition holds (some conditions change on other threads without posting
    // anything to the user-interface thread, so it looks every 10 ms); fails after 10 s.
    void wait_for(const std::function<bool()>& condition, const char* what) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (driver_.pump(); !condition(); driver_.pump()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "timed out waiting for " << what;
            std::this_thread::sleep_for(10ms);
        }
    }
    bool click_row(const image2other_item& item, std::string_view name) {
        return driver_.click(jobs::row_control(item->row, name));
    }
    bool batch_idle() { return tab().jobs()->running_jobs() == 0; }
    // error_info of every "stats/failed" report so far.
    std::vector<std::string> failure_reports(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (server_.requests_to("/api/stats/failed").size() < count &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        std::vector<std::string> bodies;
        for (const auto& request : server_.requests_to("/api/stats/failed"))
            bodies.push_back(request.body);
        return bodies;
    }

    test_support::http_server server_;
    test_support::temp_dir folder_;
    toolkit::headless_driver driver_;
    boost::asio::io_context timers_; // never run: the animation does not tick here
    jobs_test::recording_tab_dialogs dialogs_;
    CAsposeService service_{s_service_config{}}; // never started: only the helpers run
    scripted_ocr ocr_;
    bool ready_ = true;
    std::unique_ptr<host_window> window_;
};

TEST_F(Image2OtherTab, TakesJpegAndPngWithOneHintPerDropAndEachFileOnce) {
    open();
    ASSERT_TRUE(driver_.find("dragBtnV")->IsVisible());
    tab().add_files(files({"a.PNG", "b.bmp", "c.png", "d.JPEG"}));
    ASSERT_EQ(dialogs_.hints.size(), 1u);
    EXPECT_EQ(dialogs_.hints[0], gbk("文件扩展应为(*.jpg,*.jpeg,*.png)"));
    const auto added = items();
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0]->file_name, "a.PNG");
    EXPECT_EQ(added[0]->stem, "a");
    EXPECT_EQ(added[0]->source_dir, folder_.gbk() + "pics/");
    EXPECT_EQ(added[0]->file_size, 13);
    EXPECT_TRUE(driver_.find("img2OtherList")->IsVisible());
    EXPECT_FALSE(driver_.find("dragBtnV")->IsVisible());

    tab().add_files(files({"a.PNG"}));
    tab().add_files({folder_.gbk() + "pics/missing.png"});
    EXPECT_EQ(items().size(), 3u);
    EXPECT_EQ(dialogs_.hints.size(), 1u);
}

TEST_F(Image2OtherTab, ImagesAddedWhileTheServiceStartsAreNotAdded) {
    ready_ = false;
    open();
    tab().add_files(files({"a.png"}));
    EXPECT_TRUE(items().empty());
    ASSERT_EQ(dialogs_.hints.size(), 1u);
    EXPECT_EQ(dialogs_.hints[0], gbk("转换模块初始化中..."));
}

TEST_F(Image2OtherTab, ABatchRunsOneJobAtATimeAndOffersTheFirstSuccess) {
    open();
    ocr_.set_code("one.png", -3); // e.g. the cloud task could not be created
    ocr_.set_hold();              // the batch must not end before the page is looked at
    tab().add_files(files({"one.png", "two.jpg", "three.png"}));
    ASSERT_TRUE(driver_.click("convertBtn"));
    EXPECT_FALSE(driver_.find("convertBtn")->IsVisible());
    EXPECT_TRUE(driver_.find("convertingGif")->IsVisible());
    ocr_.release();
    wait_for([&] { return batch_idle() && !dialogs_.finished_outputs.empty(); }, "batch end");

    EXPECT_EQ(ocr_.ran(),
              (std::vector<std::string>{"doc:one.png", "doc:two.jpg", "doc:three.png"}));
    EXPECT_EQ(ocr_.most_at_once(), 1);
    const auto done = items();
    EXPECT_FALSE(done[0]->succeeded);
    EXPECT_TRUE(done[1]->succeeded && done[2]->succeeded);
    EXPECT_EQ(done[1]->output_path, folder_.gbk() + "pics/two.docx");
    EXPECT_EQ(dialogs_.finished_outputs, (std::vector<std::string>{done[1]->output_path}));
    for (const auto& item : done)
        EXPECT_FALSE(item->checked) << item->file_name;
    EXPECT_TRUE(driver_.find("convertBtn")->IsVisible());
    EXPECT_FALSE(driver_.find("convertingGif")->IsVisible());
    const auto reports = failure_reports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\"error_info\" : \"  ErrorCode=-3\""), std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find("\"id\" : 19"), std::string::npos) << reports[0];
}

TEST_F(Image2OtherTab, TargetsChooseFormatKindAndExtensionWhateverTheBoxShows) {
    open();
    tab().add_files(files({"sheet.png", "note.png"}));
    ASSERT_TRUE(driver_.click("imgToExcelOpt"));
    auto* misc = dynamic_cast<toolkit::CTabLayoutUI*>(driver_.find("miscTabs"));
    ASSERT_NE(misc, nullptr);
    EXPECT_EQ(misc->GetCurSel(), 1);
    // The box of the Excel page offers XLS; the output stays a workbook of today's format.
    auto* page = dynamic_cast<toolkit::CContainerUI*>(misc->GetItemAt(1));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(driver_.select_item(page->GetItemAt(1), 1));
    ocr_.set_code("note.png", 3); // ocrtxt.exe: its exit code
    ASSERT_TRUE(click_row(items()[0], "startBtnL"));
    wait_for([&] { return batch_idle(); }, "the Excel job");
    ASSERT_TRUE(driver_.click("imgToTxtOpt"));
    EXPECT_EQ(misc->GetCurSel(), 2);
    ASSERT_TRUE(click_row(items()[1], "startBtnL"));
    wait_for([&] { return batch_idle(); }, "the text job");

    const auto done = items();
    EXPECT_EQ(done[0]->target_format, FORMAT_XLSX);
    EXPECT_EQ(done[0]->convtype, 20);
    EXPECT_EQ(done[0]->output_path, folder_.gbk() + "pics/sheet.xlsx");
    EXPECT_EQ(done[1]->target_format, FORMAT_TXT);
    EXPECT_EQ(done[1]->convtype, 18);
    EXPECT_FALSE(done[1]->succeeded);
    EXPECT_EQ(ocr_.ran(), (std::vector<std::string>{"doc:sheet.png", "txt:note.png"}));
    const auto reports = failure_reports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\"error_info\" : \"  ErrorCode=3\""), std::string::npos)
        << reports[0];
}

TEST_F(Image2OtherTab, CancelDropsAQueuedJobStopsTheRunningOneAndReportsNothing) {
    open();
    ocr_.set_hold();
    tab().add_files(files({"first.png", "second.png", "third.png"}));
    ASSERT_TRUE(driver_.click("convertBtn"));
    wait_for([&] { return ocr_.running() == 1; }, "the first job");
    const auto added = items();

    ASSERT_TRUE(click_row(added[1], "cancelBtnL")); // queued
    ASSERT_TRUE(click_row(added[0], "cancelBtnL")); // running
    EXPECT_FALSE(driver_.click("convertBtn"));      // hidden while a batch runs
    EXPECT_EQ(tab().jobs()->start_checked(), 0);    // and a batch would start nothing new
    EXPECT_FALSE(added[0]->converting);
    EXPECT_FALSE(added[1]->converting);
    ocr_.release();
    wait_for([&] { return batch_idle(); }, "the batch end");

    EXPECT_EQ(ocr_.ran(), (std::vector<std::string>{"doc:first.png", "doc:third.png"}));
    EXPECT_FALSE(added[0]->succeeded); // its stopped job reported nothing
    EXPECT_FALSE(added[1]->succeeded);
    EXPECT_TRUE(added[2]->succeeded);
    EXPECT_EQ(dialogs_.finished_outputs.size(), 1u);
    EXPECT_TRUE(server_.requests_to("/api/stats/failed").empty());
}

TEST_F(Image2OtherTab, DeletingTheLastRowWhileItRunsShowsTheDropArea) {
    open();
    ocr_.set_hold();
    tab().add_files(files({"only.png"}));
    ASSERT_TRUE(click_row(items()[0], "startBtnL"));
    wait_for([&] { return ocr_.running() == 1; }, "the job");
    const auto item = items()[0];
    ASSERT_TRUE(click_row(item, "delBtnL"));
    EXPECT_TRUE(items().empty());
    EXPECT_TRUE(driver_.find("dragBtnV")->IsVisible());
    EXPECT_TRUE(batch_idle());
    wait_for([&] { return ocr_.running() == 0; }, "the stopped job");
    driver_.pump();
    EXPECT_FALSE(item->succeeded);
    EXPECT_TRUE(dialogs_.finished_outputs.empty());
}

TEST_F(Image2OtherTab, RowButtonsBeforeSuccessAndAnEmptyTickGiveHints) {
    open();
    tab().add_files(files({"a.png"}));
    ASSERT_TRUE(click_row(items()[0], "openBtnL"));
    ASSERT_TRUE(click_row(items()[0], "checkboxL"));
    EXPECT_FALSE(items()[0]->checked);
    ASSERT_TRUE(driver_.click("convertBtn"));
    EXPECT_EQ(dialogs_.hints,
              (std::vector<std::string>{gbk("文件尚未转换！"), gbk("请至少勾选一个文件！")}));
    ASSERT_TRUE(driver_.click("clearListBtn"));
    EXPECT_TRUE(items().empty());
    EXPECT_TRUE(driver_.find("dragBtnV")->IsVisible());
}

// The real launch of ocrtxt.exe (a stand-in script here): cancelling the running text job kills
// it, and the row waits again without a report.
TEST_F(Image2OtherTab, CancellingARunningTextJobKillsOcrtxt) {
    test_support::temp_dir helpers;
    const auto started = helpers.path() / "started";
    {
        std::ofstream script(helpers.path() / "ocrtxt.exe");
        script << "#!/bin/sh\necho $$ > '" << started.string() << "'\nexec sleep 60\n";
    }
    fs::permissions(helpers.path() / "ocrtxt.exe", fs::perms::owner_all);
    open(jobs::image2other_ocr(service_, helpers.gbk()));
    tab().add_files(files({"text.png"}));
    ASSERT_TRUE(driver_.click("imgToTxtOpt"));
    ASSERT_TRUE(click_row(items()[0], "startBtnL"));
    wait_for([&] { return fs::exists(started) && fs::file_size(started) > 0; }, "ocrtxt.exe");
    const std::string pid = test_support::read_file(started).substr(0, 10);
    const fs::path proc = "/proc/" + std::to_string(std::stoi(pid));

    ASSERT_TRUE(click_row(items()[0], "cancelBtnL"));
    wait_for(
        [&] {
            std::error_code gone; // the process may end between any two looks
            return fs::read_symlink(proc / "exe", gone).filename() != "sleep";
        },
        "the helper to end");
    EXPECT_FALSE(items()[0]->converting);
    EXPECT_FALSE(items()[0]->succeeded);
    EXPECT_TRUE(batch_idle());
    std::this_thread::sleep_for(100ms); // a report, if one were sent, would be on its way
    EXPECT_TRUE(server_.requests().empty());
}

} // namespace

// The other-to-PDF tab in a window of the headless driver, against a recording stand-in for the
// conversion service whose results go through a real result dispatcher.

#include <chrono>
#include <filesystem>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "foundation/text.h"
#include "jobs/other2pdf_tab.h"
#include "service_link/rpc_message.h"
#include "service_link/service_codes.h"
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
using item_ptr = COther2PdfTab::item_ptr;

// One call the tab made of the service.
struct service_call {
    int func = 0;
    int task = 0;
    int group = 0;
    int item = 0;
    std::vector<std::string> inputs;
    std::string output;
    std::vector<int> pages;
};

class recording_service : public jobs::Other2PdfService {
public:
    bool is_ready() override { return ready; }
    int next_task_id() override { return dispatcher.next_task_id(); }
    int office_page_count(int group, int, const std::string& path, int item) override {
        return record({RPC_OFFICE_PAGE_COUNT, 0, group, item, {path}, {}, {}});
    }
    int office_to_pdf(int group, int, const std::string& input, const std::string& output,
                      const std::vector<int>& pages, const std::string&, bool, int item) override {
        return record({RPC_OFFICE_TO_PDF, 0, group, item, {input}, output, pages});
    }
    int images_to_pdf(int group, const std::vector<std::string>& images, const std::string& output,
                      bool, int, bool, int item) override {
        return record({RPC_IMAGES_TO_PDF, 0, group, item, images, output, {}});
    }
    void cancel_rpc_task(int task) override {
        dispatcher.cancel_rpc_task(task);
        const std::lock_guard lock(mutex);
        cancelled.push_back(task);
    }
    service_link::ListenerSubscription listen(const void* who, rpc_callback callback) override {
        owner = who;
        return service_link::ListenerSubscription(dispatcher, who, std::move(callback));
    }

    std::vector<service_call> calls_of(int func) {
        const std::lock_guard lock(mutex);
        std::vector<service_call> found;
        for (const auto& call : calls)
            if (call.func == func)
                found.push_back(call);
        return found;
    }
    // The service's answer to a task (kind 0 final, 1 progress).
    void answer(int task, int func, int value, int kind = kFinalResult, std::string msg = {}) {
        S_RPC_RESULT result;
        result.iKind = kind;
        result.iTaskID = task;
        result.iFuncID = func;
        result.iReturnValue = value;
        result.strMsg = std::move(msg);
        dispatcher.post_result(result);
    }

    CDispatchResult dispatcher;
    bool ready = true;
    std::vector<int> cancelled;

private:
    int record(service_call call) {
        call.task = dispatcher.register_task({owner, call.item, call.group, false});
        const std::lock_guard lock(mutex);
        calls.push_back(call);
        return call.task;
    }

    std::mutex mutex;
    std::vector<service_call> calls;
    const void* owner = nullptr;
};

class Other2PdfTab : public ::testing::Test {
protected:
    Other2PdfTab() {
        folder_.write("other2pdf_host.xml", std::string(jobs_test::kOther2PdfHostLayout));
        toolkit::CPaintManagerUI::SetResourcePath(folder_.gbk());
        toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
        jobs::Other2PdfTabSetup setup;
        setup.timers = &timers_;
        setup.dialogs = &dialogs_;
        setup.service = service_;
        setup.office_installed = [] { return false; };
        setup.export_folder = [] { return jobs::s_export_choice{}; };
        setup.wordcopy_dir = folder_.gbk() + "wordcopy/";
        window_ = std::make_unique<jobs_test::other2pdf_host>(setup, "Other2PdfHost",
                                                              "other2pdf_host.xml");
        if (!window_->Create(nullptr, "other2pdf"))
            ADD_FAILURE() << "the host window cannot be built";
        window_->ShowWindow();
        driver_.pump();
    }
    ~Other2PdfTab() override {
        window_.reset();
        driver_.pump();
        toolkit::CPaintManagerUI::SetResourceArchive(nullptr);
        toolkit::CPaintManagerUI::SetResourcePath("");
    }

    COther2PdfTab& tab() { return *window_->tab; }
    // Writes the files (native names) into the documents folder; their GBK paths.
    std::vector<std::string> files(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const auto& name : names) {
            folder_.write("docs/" + name, "content of " + name);
            paths.push_back(folder_.gbk() + "docs/" + name);
        }
        return paths;
    }
    void select_group(int group) {
        ASSERT_TRUE(driver_.click(jobs::other2pdf_group(group).option));
    }
    std::vector<item_ptr> items(int group) { return tab().list(group)->items(); }
    // Pumps until the condition holds; fails the test when it does not within 5 s.
    void wait_for(const std::function<bool()>& condition, const char* what) {
        ASSERT_TRUE(driver_.pump_until(condition, 5s)) << "timed out waiting for " << what;
    }
    bool click_row(const item_ptr& item, std::string_view name) {
        return driver_.click(jobs::row_control(item->row, name));
    }

    test_support::temp_dir folder_;
    toolkit::headless_driver driver_;
    boost::asio::io_context timers_; // never run: the animation does not tick here
    jobs_test::recording_tab_dialogs dialogs_;
    std::shared_ptr<recording_service> service_ = std::make_shared<recording_service>();
    std::unique_ptr<jobs_test::other2pdf_host> window_;
};

TEST_F(Other2PdfTab, TakesTheGroupsExtensionsWithOneHintPerDrop) {
    tab().add_files(files({"a.docx", "b.pdf", "C.DOCX", "d.txt"}));
    ASSERT_EQ(dialogs_.hints.size(), 1u);
    EXPECT_EQ(dialogs_.hints[0], utility::utf8_to_gbk("文件扩展应为(*.doc,*.docx)"));
    const auto added = items(jobs::kWordGroup);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]->file_name, "a.docx");
    EXPECT_EQ(added[1]->file_name, "C.DOCX");
    EXPECT_EQ(service_->calls_of(RPC_OFFICE_PAGE_COUNT).size(), 2u);

    // The same file again is skipped silently; on the image group a .docx is refused.
    tab().add_files(files({"a.docx"}));
    EXPECT_EQ(items(jobs::kWordGroup).size(), 2u);
    select_group(jobs::kImageGroup);
    tab().add_files(files({"a.docx", "p.PNG"}));
    EXPECT_EQ(dialogs_.hints.back(), utility::utf8_to_gbk("文件扩展应为(*.png,*.jpg,*.jpeg)"));
    EXPECT_EQ(items(jobs::kImageGroup).size(), 1u);
    EXPECT_TRUE(service_->calls_of(RPC_OFFICE_PAGE_COUNT).size() == 2u) << "images get no count";
}

TEST_F(Other2PdfTab, FilesAddedBeforeTheServiceIsReadyAreNotAdded) {
    service_->ready = false;
    tab().add_files(files({"a.docx"}));
    EXPECT_EQ(dialogs_.module_inits, 1);
    EXPECT_TRUE(tab().list(jobs::kWordGroup)->is_empty());
}

TEST_F(Other2PdfTab, PasswordProtectedDocumentNeverLeavesWaiting) {
    tab().add_files(files({"locked.docx", "open.docx"}));
    const auto counts = service_->calls_of(RPC_OFFICE_PAGE_COUNT);
    service_->answer(counts[0].task, RPC_OFFICE_PAGE_COUNT, PAGE_COUNT_PASSWORD);
    service_->answer(counts[1].task, RPC_OFFICE_PAGE_COUNT, 3);
    const auto added = items(jobs::kWordGroup);
    wait_for([&] { return added[0]->encrypted && added[1]->page_count == 3; }, "page counts");

    ASSERT_TRUE(driver_.click("convertBtn0"));
    const auto conversions = service_->calls_of(RPC_OFFICE_TO_PDF);
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].inputs[0], added[1]->source_path);
    EXPECT_FALSE(added[0]->converting);
    EXPECT_EQ(tab().running_jobs(jobs::kWordGroup), 1);
}

TEST_F(Other2PdfTab, WordRangeIsFirstAndLastPageOnceTheDialogWasOpened) {
    tab().add_files(files({"opened.docx", "never.docx"}));
    const auto counts = service_->calls_of(RPC_OFFICE_PAGE_COUNT);
    for (const auto& count : counts)
        service_->answer(count.task, RPC_OFFICE_PAGE_COUNT, 7);
    const auto added = items(jobs::kWordGroup);
    wait_for([&] { return added[0]->page_count == 7 && added[1]->page_count == 7; }, "counts");

    driver_.answer_click("dlg/SelectPageDlg.xml", "closeBtn");
    ASSERT_TRUE(click_row(added[0], "selectPageBtnL"));
    ASSERT_TRUE(driver_.click("convertBtn0"));
    const auto conversions = service_->calls_of(RPC_OFFICE_TO_PDF);
    ASSERT_EQ(conversions.size(), 2u);
    EXPECT_EQ(conversions[0].pages, (std::vector<int>{1, 7}));
    EXPECT_TRUE(conversions[1].pages.empty());
    // Outputs go beside their sources.
    EXPECT_EQ(conversions[0].output, folder_.gbk() + "docs/opened.pdf");
}

TEST_F(Other2PdfTab, WordFileInUseIsConvertedFromItsCopy) {
    const auto paths = files({"report.docx"});
    folder_.write("docs/.~lock.report.docx#", "held by the office suite");
    const int next_task = service_->dispatcher.next_task_id();
    tab().add_files(paths);
    const auto added = items(jobs::kWordGroup);
    ASSERT_EQ(added.size(), 1u);
    const std::string copy =
        folder_.gbk() + "wordcopy/" + std::to_string(next_task) + "report.docx";
    EXPECT_EQ(added[0]->source_path, copy);
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / "wordcopy" /
                                        (std::to_string(next_task) + "report.docx")));
    EXPECT_EQ(jobs::row_control(added[0]->row, "fileNameL")->GetText(), "report.docx");
    tab().add_files(paths);
    EXPECT_EQ(items(jobs::kWordGroup).size(), 1u) << "the same file in use is listed once";

    ASSERT_TRUE(driver_.click("convertBtn0"));
    const auto conversions = service_->calls_of(RPC_OFFICE_TO_PDF);
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].inputs[0], copy);
    EXPECT_EQ(conversions[0].output, folder_.gbk() + "docs/report.pdf");
}

TEST_F(Other2PdfTab, MergedImagesAreOnePdfNamedAfterTheFirstImageInListOrder) {
    select_group(jobs::kImageGroup);
    tab().add_files(files({"first.png", "second.jpg", "third.jpeg"}));
    auto added = items(jobs::kImageGroup);
    ASSERT_EQ(added.size(), 3u);
    ASSERT_TRUE(click_row(added[0], "checkboxL")); // unticked, still names the PDF
    ASSERT_TRUE(click_row(added[1], "downBtnL"));  // third before second
    ASSERT_TRUE(driver_.click("convertBtn1"));

    const auto merges = service_->calls_of(RPC_IMAGES_TO_PDF);
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].inputs,
              (std::vector<std::string>{added[2]->source_path, added[1]->source_path}));
    EXPECT_EQ(merges[0].output, folder_.gbk() + "docs/first.pdf");
    EXPECT_EQ(merges[0].item, added[0]->index);
    EXPECT_FALSE(added[0]->converting);

    service_->answer(merges[0].task, RPC_IMAGES_TO_PDF, 0);
    wait_for([&] { return added[1]->succeeded && added[2]->succeeded; }, "both rows to succeed");
    EXPECT_EQ(added[1]->output_path, added[2]->output_path);
    wait_for([&] { return dialogs_.finished_outputs.size() == 1; }, "the finished dialog");
    EXPECT_EQ(dialogs_.finished_outputs[0], folder_.gbk() + "docs/first.pdf");
    EXPECT_EQ(tab().running_jobs(jobs::kImageGroup), 0);
}

TEST_F(Other2PdfTab, DeletingTheFirstImageOfARunningMergeLeavesTheResultToTheOthers) {
    select_group(jobs::kImageGroup);
    tab().add_files(files({"a.png", "b.png", "c.png"}));
    const auto added = items(jobs::kImageGroup);
    ASSERT_TRUE(driver_.click("convertBtn1"));
    const auto merge = service_->calls_of(RPC_IMAGES_TO_PDF).at(0);

    ASSERT_TRUE(click_row(added[0], "delBtnL"));
    EXPECT_TRUE(service_->cancelled.empty()) << "the merge serves the other images still";
    service_->answer(merge.task, RPC_IMAGES_TO_PDF, 0, kProgressNotice);
    service_->answer(merge.task, RPC_IMAGES_TO_PDF, 0);
    wait_for([&] { return tab().running_jobs(jobs::kImageGroup) == 0; }, "the batch to end");
    EXPECT_TRUE(added[1]->succeeded && added[2]->succeeded);

    // Once every image has left a merge, the merge is cancelled.
    ASSERT_TRUE(driver_.click("convertBtn1")); // nothing checked any more
    EXPECT_EQ(dialogs_.hints.back(), utility::utf8_to_gbk("请至少勾选一个文件！"));
}

TEST_F(Other2PdfTab, CancellingEveryImageOfAMergeCancelsItsTask) {
    select_group(jobs::kImageGroup);
    tab().add_files(files({"a.png", "b.png"}));
    const auto added = items(jobs::kImageGroup);
    ASSERT_TRUE(driver_.click("convertBtn1"));
    const auto merge = service_->calls_of(RPC_IMAGES_TO_PDF).at(0);
    ASSERT_TRUE(click_row(added[0], "cancelBtnL"));
    EXPECT_TRUE(service_->cancelled.empty());
    ASSERT_TRUE(click_row(added[1], "cancelBtnL"));
    EXPECT_EQ(service_->cancelled, std::vector<int>{merge.task});
    EXPECT_FALSE(added[0]->converting);
    EXPECT_EQ(tab().running_jobs(jobs::kImageGroup), 0);
}

TEST_F(Other2PdfTab, UnmergedImagesAreOnePdfEach) {
    select_group(jobs::kImageGroup);
    ASSERT_TRUE(driver_.select_item("imgs2OnePdfCb", 1));
    EXPECT_FALSE(driver_.find("uniformH")->IsVisible());
    tab().add_files(files({"a.png", "b.jpg", "c.png"}));
    ASSERT_TRUE(driver_.click("convertBtn1"));
    const auto calls = service_->calls_of(RPC_IMAGES_TO_PDF);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].output, folder_.gbk() + "docs/b.pdf");
    service_->answer(calls[1].task, RPC_IMAGES_TO_PDF, 5, kFinalResult, "bad image");
    const auto added = items(jobs::kImageGroup);
    wait_for([&] { return !added[1]->converting; }, "the failed row");
    EXPECT_FALSE(added[1]->succeeded);
    EXPECT_TRUE(added[0]->converting && added[2]->converting) << "one result, one row";
}

TEST_F(Other2PdfTab, GroupsKeepTheirOwnBatches) {
    tab().add_files(files({"a.docx", "b.docx"}));
    ASSERT_TRUE(driver_.click("convertBtn0"));
    ASSERT_EQ(tab().running_jobs(jobs::kWordGroup), 2);
    EXPECT_FALSE(driver_.find("convertBtn0")->IsVisible());

    select_group(jobs::kImageGroup);
    EXPECT_EQ(tab().current_group(), jobs::kImageGroup);
    EXPECT_TRUE(driver_.find("convertBtn1")->IsReallyVisible());
    tab().add_files(files({"p.png"}));
    ASSERT_TRUE(driver_.click("convertBtn1"));
    EXPECT_EQ(tab().running_jobs(jobs::kWordGroup), 2);
    EXPECT_EQ(tab().running_jobs(jobs::kImageGroup), 1);

    // The Word batch ends while the image group is shown; its own button comes back.
    for (const auto& call : service_->calls_of(RPC_OFFICE_TO_PDF))
        service_->answer(call.task, RPC_OFFICE_TO_PDF, 0);
    wait_for([&] { return tab().running_jobs(jobs::kWordGroup) == 0; }, "the Word batch");
    driver_.pump();
    EXPECT_TRUE(driver_.find("convertBtn0")->IsVisible());
    EXPECT_FALSE(driver_.find("convertBtn1")->IsVisible());
    EXPECT_EQ(tab().running_jobs(jobs::kImageGroup), 1);
    EXPECT_EQ(dialogs_.finished_outputs.size(), 1u);
}

TEST_F(Other2PdfTab, ConvertWhileTheBatchRunsStartsNothingNew) {
    tab().add_files(files({"a.docx"}));
    ASSERT_TRUE(driver_.click("convertBtn0"));
    auto* button = dynamic_cast<toolkit::CButtonUI*>(driver_.find("convertBtn0"));
    ASSERT_NE(button, nullptr);
    button->SetVisible(true); // as if the user reached it anyway
    tab().add_files(files({"b.docx"}));
    ASSERT_TRUE(driver_.click("convertBtn0"));
    EXPECT_EQ(service_->calls_of(RPC_OFFICE_TO_PDF).size(), 1u);
}

TEST_F(Other2PdfTab, ClearDuringABatchCancelsEverythingAndShowsNoFinishedDialog) {
    tab().add_files(files({"a.docx", "b.docx"}));
    ASSERT_TRUE(driver_.click("convertBtn0"));
    const auto conversions = service_->calls_of(RPC_OFFICE_TO_PDF);
    ASSERT_TRUE(driver_.click("clearListBtn"));
    EXPECT_TRUE(tab().list(jobs::kWordGroup)->is_empty());
    EXPECT_EQ(tab().running_jobs(jobs::kWordGroup), 0);
    for (const auto& call : conversions)
        EXPECT_NE(std::find(service_->cancelled.begin(), service_->cancelled.end(), call.task),
                  service_->cancelled.end());
    // A success already on its way finds nothing to finish.
    service_->answer(conversions[0].task, RPC_OFFICE_TO_PDF, 0);
    driver_.pump_until([] { return false; }, 200ms);
    EXPECT_TRUE(dialogs_.finished_outputs.empty());
    EXPECT_TRUE(driver_.find("convertBtn0")->IsVisible());
    EXPECT_TRUE(driver_.find("dragBtnV0")->IsVisible());
}

TEST_F(Other2PdfTab, CancelledRowReturnsToWaitingAndEndsItsBatch) {
    tab().add_files(files({"a.pptx"}));
    select_group(jobs::kPowerPointGroup);
    tab().add_files(files({"a.pptx"}));
    const auto added = items(jobs::kPowerPointGroup);
    ASSERT_TRUE(driver_.click("convertBtn2"));
    ASSERT_TRUE(click_row(added[0], "cancelBtnL"));
    EXPECT_FALSE(added[0]->converting);
    EXPECT_EQ(tab().running_jobs(jobs::kPowerPointGroup), 0);
    EXPECT_EQ(service_->cancelled.size(), 1u);
    // Deleting the PowerPoint row (index 0) leaves the Word row of index 0 alone.
    const auto before = service_->cancelled.size();
    ASSERT_TRUE(click_row(added[0], "delBtnL"));
    EXPECT_EQ(service_->cancelled.size(), before + 1) << "its own page count only";
}

TEST_F(Other2PdfTab, ComModeIsLeftWithoutAnOfficeSuite) {
    auto* combo = dynamic_cast<toolkit::CComboUI*>(driver_.find("wordComCb"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(driver_.select_item("wordComCb", 1));
    EXPECT_TRUE(tab().com_mode(jobs::kWordGroup)) << "choosing it after the drop-down sets it";
    // Opening the box finds no office suite: standard mode, and the box says so.
    ASSERT_TRUE(combo->DropDown());
    EXPECT_FALSE(tab().com_mode(jobs::kWordGroup));
    EXPECT_EQ(combo->GetCurSel(), 0);
}

TEST_F(Other2PdfTab, OpenBeforeSuccessShowsTheHint) {
    tab().add_files(files({"a.xlsx"}));
    select_group(jobs::kExcelGroup);
    tab().add_files(files({"a.xlsx"}));
    ASSERT_TRUE(click_row(items(jobs::kExcelGroup)[0], "openBtnL"));
    EXPECT_EQ(dialogs_.hints.back(), utility::utf8_to_gbk("文件尚未转换！"));
}

} // namespace

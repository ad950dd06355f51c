#pragma once
// The PDF-to-other page in a window of its own on the headless driver, with the real conversion
// service (one private service for the whole test program), the real pdf2cad.exe, a timer context
// on its own thread, recording dialogs and recognition stand-ins that the tests steer.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "jobs/pdf2other_tab.h"
#include "page_content.h"
#include "support/temp_dir.h"
#include "toolkit/headless_driver.h"
#include "toolkit/window_impl_base.h"

namespace pdf2other_test {

// Dialogs as the tab asks for them, answered as the test says.
class recording_dialogs final : public jobs::TabDialogs {
public:
    int hint(const std::string& message) override;
    int clear_list() override { return clear_answer; }
    int encrypted_files(const std::vector<std::string>& paths) override;
    int ocr_page_over(const std::vector<std::string>& paths) override;
    int finished(const std::string& output_dir, const std::string& output_path,
                 bool output_is_folder) override;
    void module_init() override { ++module_inits; }

    std::vector<std::string> hints; // GBK
    std::vector<std::vector<std::string>> encrypted_lists;
    std::vector<std::vector<std::string>> ocr_lists;
    std::vector<std::string> finishes; // output paths
    int module_inits = 0;
    int clear_answer = 1;
    int encrypted_answer = 1;
    int ocr_answer = 1;
};

// Recognition stand-in: records each job; a job waits until released or stopped (the tab's cancel
// sets the flag it gave the item), then writes the output and answers `code`.
class fake_recognition {
public:
    jobs::s_pdf2other_ocr backends();
    void release(); // every waiting job goes on
    int jobs_run() const { return runs_; }
    std::atomic<int> code{0};
    std::atomic<int> first_code{0};       // the answer of the first job
    std::atomic<bool> hold{false};        // jobs wait for release() or their stop flag
    std::atomic<bool> ignore_stop{false}; // a job that goes on after a stop, as a slow one does

private:
    int run(const jobs::pdf2other_item& item, const jobs::stop_publisher& publish);

    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::atomic<int> runs_{0};
};

class host_window : public toolkit::WindowImplBase {
public:
    explicit host_window(std::function<std::unique_ptr<CPdf2OtherTab>()> make)
        : make_(std::move(make)) {}
    std::string GetWindowClassName() const override { return "Pdf2OtherHost"; }
    std::string GetSkinFile() override { return "pdf2other_host.xml"; }
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view name) override;

    CPdf2OtherTab* tab = nullptr;

private:
    std::function<std::unique_ptr<CPdf2OtherTab>()> make_;
};

// The private service, started once for the test program.
CAsposeService& real_service();

class pdf2other_test : public ::testing::Test {
protected:
    pdf2other_test() : pdf2other_test(real_service()) {}
    explicit pdf2other_test(CAsposeService& service);
    ~pdf2other_test() override;

    // A PDF of the given pages in the documents folder; its GBK path.
    std::string pdf(const std::string& utf8_name,
                    const std::vector<engines_test::page_content>& pages);
    std::string text_pdf(const std::string& utf8_name, int pages = 1);
    std::string scanned_pdf(const std::string& utf8_name, int pages = 1);
    std::string encrypted_pdf(const std::string& utf8_name);

    // Adds as a drop does, then waits until every added row has its page count answer.
    void add(const std::vector<std::string>& paths);
    jobs::pdf2other_item item(const std::string& path) const;
    toolkit::CControlUI* row_control(const std::string& path, std::string_view name) const;
    jobs::Pdf2OtherJobs& jobs() const { return *tab_->jobs(); }

    bool click(std::string_view name);
    bool click_row(const std::string& path, std::string_view name);
    void choose(std::string_view option);                // selects a target or option
    void choose_format(std::string_view box, int index); // a format box's item
    void tick(std::string_view check_box, bool on);
    bool visible(std::string_view name) const;

    // Pumps until the condition holds; fails the test with `what` after `seconds`.
    bool wait_until(const std::function<bool()>& condition, const char* what, int seconds = 60);
    // Waits until no job runs and the end of the batch has reached the screen.
    void wait_batch_end();

    // Builds the page again with the helpers of `helper_dir` (the list starts empty); with
    // `real_recognition`, recognition runs through COcrService and the helpers there.
    void reopen(const std::string& helper_dir, bool real_recognition = false);

    static std::string gbk(const std::string& utf8);
    static std::filesystem::path native(const std::string& gbk_path);

    test_support::temp_dir docs_;
    test_support::temp_dir skin_;
    test_support::temp_dir helpers_; // stand-in helpers, when a test writes one
    toolkit::headless_driver driver_;
    boost::asio::io_context timers_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> timer_guard_;
    std::thread timer_thread_;
    recording_dialogs dialogs_;
    fake_recognition recognition_;
    jobs::s_export_choice export_choice_;
    CAsposeService& service_;
    std::unique_ptr<host_window> window_;
    CPdf2OtherTab* tab_ = nullptr;
};

} // namespace pdf2other_test

#pragma once
// The PDF tools page in a window of its own on the headless driver, with a recording stand-in of
// the conversion service (its results go through a real result dispatcher, on its thread, as the
// service's do) and recording tab dialogs.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "jobs/pdf_options_tab.h"
#include "support/temp_dir.h"
#include "toolkit/headless_driver.h"
#include "toolkit/window_impl_base.h"

namespace jobs_test {

// One call the page made.
struct tool_call {
    int func = 0;
    int operation = 0;
    std::vector<std::string> inputs;
    std::string output;
    std::vector<std::vector<int>> excluded;
    s_pdf_tool_options options;
    int item_index = 0;
    int task_id = 0;
};

class fake_tools_service final : public CDispatchResult, public jobs::PdfToolsService {
public:
    ~fake_tools_service() override { stop_dispatcher(); }

    CDispatchResult& dispatcher() override { return *this; }
    bool is_ready() const override { return ready; }
    // Answered at once with page_counts[path] (5 when not given).
    int pdf_page_count(const std::string& path, int item_index, const void* owner) override;
    int pdf_operation(int operation, const std::string& input, const std::string& output,
                      const std::vector<int>& excluded_pages, const s_pdf_tool_options& options,
                      int item_index, const void* owner) override;
    int pdf_merge(int operation, const std::vector<std::string>& inputs, const std::string& output,
                  const std::vector<std::vector<int>>& excluded_pages, int item_index,
                  const void* owner) override;
    void cancel_rpc_task(int task_id) override { CDispatchResult::cancel_rpc_task(task_id); }
    void cancel_rpc_tasks_of_item(int item_index) override;

    // A progress notice, then the final result with the value.
    void answer(const tool_call& call, int value, const std::string& message = "");

    std::vector<tool_call> calls(int func) const;
    std::vector<int> cancelled_items() const;

    std::atomic<bool> ready{true};
    std::map<std::string, int> page_counts; // set before the files are added

private:
    int record(tool_call call, const void* owner, int group);

    mutable std::mutex mutex_; // guards calls_ and cancelled_
    std::vector<tool_call> calls_;
    std::vector<int> cancelled_;
};

class recording_dialogs final : public jobs::TabDialogs {
public:
    int hint(const std::string& message) override;
    int clear_list() override { return clear_answer; }
    int encrypted_files(const std::vector<std::string>&) override { return 1; }
    int ocr_page_over(const std::vector<std::string>&) override { return 1; }
    int finished(const std::string& output_dir, const std::string& output_path,
                 bool output_is_folder) override;
    void module_init() override { ++module_inits; }

    std::vector<std::string> hints;    // GBK
    std::vector<std::string> finishes; // output paths
    int module_inits = 0;
    int clear_answer = 1;
};

class tools_host : public toolkit::WindowImplBase {
public:
    explicit tools_host(std::function<std::unique_ptr<CPdfOptionsTab>()> make) : make_(make) {}
    std::string GetWindowClassName() const override { return "ToolsHost"; }
    std::string GetSkinFile() override { return "tools_host.xml"; }
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view name) override;

    CPdfOptionsTab* tab = nullptr;

private:
    std::function<std::unique_ptr<CPdfOptionsTab>()> make_;
};

// The page in its window over a given service, with the helpers its tests share.
class pdf_tools_page_test : public ::testing::Test {
protected:
    pdf_tools_page_test();
    ~pdf_tools_page_test() override;

    // Builds the window with the page over the service (which must outlive close_window()).
    void build(jobs::PdfToolsService& service);
    // Destroys the window and its page; the page's results stop before its service goes.
    void close_window();

    // Writes a file in the documents folder; its GBK path.
    std::string write_document(const std::string& name, const std::string& contents);
    // Adds the files as a drop does and waits until their page counts are shown.
    void add(const std::vector<std::string>& paths);
    std::shared_ptr<s_pdf_options_list_item> item(const std::string& path) const;
    toolkit::CControlUI* row_control(const std::string& path, std::string_view name) const;

    void choose(const char* option);
    // Types into an edit of the page as a user does (text replaced).
    void type(const char* edit, const std::string& gbk_text);
    std::string text(const char* name) const;
    bool click(const char* name);
    // Chooses the page range of a row through its page-range dialog.
    void choose_range(const std::string& path, const std::string& begin, const std::string& end);
    // Answers the next password dialogs: a new password, or skip when it is empty. The file
    // name the dialog showed goes to seen_name_.
    void answer_password(const std::string& password);
    // The item has ended with the result.
    bool finished_state(const std::string& path, bool success) const;

    // Pumps until the condition holds; fails with the message otherwise.
    void wait_until(const std::function<bool()>& condition, const char* what,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5));

    static std::string gbk(const char* utf8);

    test_support::temp_dir docs_;
    test_support::temp_dir skin_;
    toolkit::headless_driver driver_;
    boost::asio::io_context timers_; // never run: the progress animation does not tick here
    recording_dialogs dialogs_;
    jobs::s_export_choice export_choice_;
    std::unique_ptr<tools_host> window_;
    CPdfOptionsTab* tab_ = nullptr;
    std::string seen_name_;
};

// The page over the recording service.
class pdf_tools_tab_test : public pdf_tools_page_test {
protected:
    pdf_tools_tab_test() { build(service_); }
    ~pdf_tools_tab_test() override { close_window(); }

    // Writes a (stand-in) PDF whose page count the service answers; its GBK path.
    std::string document(const std::string& name, int pages = 5);
    // Pumps until the service has seen `count` calls of the function; fails the test otherwise.
    std::vector<tool_call> wait_calls(int func, std::size_t count);

    fake_tools_service service_;
};

} // namespace jobs_test

#pragma once
// CPdfOptionsTab: the PDF tools page ("PdfOptionsTab.xml"): merge, split, compress, extract
// images, encrypt and decrypt the listed PDFs through the conversion service. The page is thin:
// the typed-text rules live in pdf_tools_input.h, the job rules (which items start, output names,
// the merge request) in pdf_tools_jobs.h, the one-file-at-a-time decrypting in
// pdf_tools_decrypt_sequence.h, the wrong-password question in pdf_tools_password_dlg.h.
//
// Threads: the page's notifications, add_file(s) and the destructor run on the user-interface
// thread; aspose_callback on the service's dispatcher thread (which also shows the password
// dialog, modally, holding other results back); progress ticks on the timer service's thread;
// decrypt starts on the decrypt sequence's thread. Control changes made off the user-interface
// thread are posted to it (and dropped once the page is gone). mutex_ guards operation_ and
// options_; it is taken before a list's mutex and never held while calling out.
//
// Ownership: the page owns its list control (through its control tree), the decrypt sequence,
// the ticker and its listener subscription (declared last, so it goes first). Items are shared
// with the list and with pending results.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "jobs/convert_lists.h"
#include "jobs/pdf_tools_decrypt_sequence.h"
#include "jobs/pdf_tools_jobs.h"
#include "jobs/pdf_tools_service.h"
#include "jobs/tab_common.h"
#include "jobs/tab_common_controls.h"
#include "jobs/tab_common_post.h"
#include "jobs/tab_common_progress.h"
#include "jobs/tab_dialogs.h"
#include "service_link/listener_subscription.h"
#include "shell/tab_ui.h"
#include "toolkit/window_impl_base.h"

namespace jobs {

// What the page is made with; everything must outlive the page.
struct PdfOptionsTabContext {
    toolkit::WindowImplBase& window; // parent of the page's dialogs
    TabDialogs& dialogs;
    boost::asio::io_context& timers; // the main window's timer service
    PdfToolsService& service;
    // Where the user saves outputs; asked on the user-interface thread when jobs start.
    ExportFolder export_folder;
};

} // namespace jobs

class CPdfOptionsTab : public CTabUI {
public:
    explicit CPdfOptionsTab(jobs::PdfOptionsTabContext context);
    ~CPdfOptionsTab() override;

    void DoInit() override;
    void add_file(const std::string& path) override;
    void add_files(const std::vector<std::string>& paths) override;
    void Notify(toolkit::TNotifyUI& msg) override;
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view class_name) override;

    // Every result of this page's service calls (dispatcher thread).
    void aspose_callback(S_RPC_RESULT& result);

    // For tests and the window: the list (null before the page is built), the options the next
    // request carries, the running job count, whether a decrypt sequence is under way.
    CPdfOptionsList* list() const { return list_; }
    s_pdf_tool_options options() const;
    int running_jobs() const { return running_jobs_.load(); }
    bool decrypt_sequence_running() const { return sequence_.running(); }

private:
    using item_ptr = std::shared_ptr<s_pdf_options_list_item>;

    void on_click(toolkit::CControlUI& sender);
    void on_row_click(toolkit::CControlUI& sender);
    void on_select_changed(toolkit::CControlUI& sender);
    void on_item_select(toolkit::CControlUI& sender);
    void on_text_changed(toolkit::CControlUI& sender);

    void choose_files();
    void select_operation(const jobs::PdfToolOperation& operation);
    void refresh_row_buttons();
    bool check_password();
    void convert_all();
    void merge_checked();
    void decrypt_sequence();
    void clear_list();
    void delete_row(const item_ptr& item);

    // Names the output under base_dir (the export folder or empty; nothing: keep the name the
    // item has), then starts the job if the item may start; true when it started.
    bool start_job(const item_ptr& item, const jobs::PdfToolOperation& operation,
                   const std::optional<std::string>& base_dir);
    void fail_unstarted(const item_ptr& item, const std::string& why);
    void finish_job(const item_ptr& item, int code, const std::string& message);
    void job_done(bool reset);
    void on_finish_open();
    void ask_password(const item_ptr& item, int code);
    void start_progress_animation();
    bool progress_tick();
    void show_sequence_end(const std::vector<int>& started);

    jobs::PdfToolOperation current_operation() const;
    std::string export_dir() const;

    jobs::PdfOptionsTabContext context_;
    CPdfOptionsList* list_ = nullptr; // owned by the control tree
    jobs::PageControls controls_;
    toolkit::CControlUI* list_start_label_ = nullptr;
    toolkit::CControlUI* misc_tabs_ = nullptr;

    mutable std::mutex mutex_;
    jobs::PdfToolOperation operation_; // guarded by mutex_
    s_pdf_tool_options options_;       // guarded by mutex_
    jobs::StartedJobs<s_pdf_options_list_item> started_jobs_;
    std::atomic<int> running_jobs_{0};
    std::atomic<bool> finish_dialog_allowed_{false};

    jobs::UiPoster ui_; // control changes from other threads; ended first on destruction
    jobs::DecryptSequence sequence_;
    jobs::ProgressAnimation ticker_;
    service_link::ListenerSubscription subscription_;
};

namespace jobs {

// The page over the process-wide service controller (CAsposeService::instance()).
std::unique_ptr<CPdfOptionsTab> make_pdf_options_tab(toolkit::WindowImplBase& window,
                                                     TabDialogs& dialogs,
                                                     boost::asio::io_context& timers,
                                                     ExportFolder export_folder);

} // namespace jobs

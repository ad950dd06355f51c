#pragma once
// COther2PdfTab: the page that turns Word documents, images, PowerPoint presentations and Excel
// workbooks into PDF ("OtherToPdfTab.xml"). Four source groups (other2pdf_tab_groups.h), each with
// its own list, options, convert button and batch; only the current group is shown.
//
// Back ends: the conversion service (office documents, images, page counts) through
// jobs::Other2PdfService, and com2pdf.exe on the tab's own helper pool for the groups set to
// "COM模式". A merged image conversion is one service task for all checked images; its result
// reaches every image still in it (jobs::TaskBook).
//
// Threads: the user-interface thread makes, shows and destroys the tab and runs Notify, add_file
// and add_files. aspose_callback runs on the service's dispatcher thread, com2pdf_job on the
// pool's threads, the progress ticks on the timer service's thread; what they change on screen
// goes through the lists' row updates or toolkit::post_to_ui. tab_mutex_ keeps clearing a list
// apart from jobs ending on those threads (taken before a list's mutex); send_mutex_ makes a
// result wait until its task is in the book. Item flags are plain fields as the lists describe.
//
// Ownership: the tab owns its pool, its timers and its subscription to the service's results;
// the destructor ends them first (no callback, tick or pool task runs afterwards), then cancels
// the service tasks still pending. The lists belong to the page's control tree. Items are shared.

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "backends/process_thread_pool.h"
#include "jobs/convert_lists.h"
#include "jobs/other2pdf_tab_batches.h"
#include "jobs/other2pdf_tab_groups.h"
#include "jobs/other2pdf_tab_service.h"
#include "jobs/other2pdf_tab_tasks.h"
#include "jobs/other2pdf_tab_ticker.h"
#include "jobs/tab_common.h"
#include "jobs/tab_common_controls.h"
#include "jobs/tab_common_post.h"
#include "jobs/tab_dialogs.h"
#include "shell/tab_ui.h"
#include "toolkit/window_impl_base.h"

namespace jobs {

// What the tab is made with.
struct Other2PdfTabSetup {
    boost::asio::io_context* timers = nullptr; // the main window's timer service; must outlive
    TabDialogs* dialogs = nullptr;             // must outlive the tab
    toolkit::WindowImplBase* window = nullptr; // parent of the file and page-range dialogs
    std::shared_ptr<Other2PdfService> service;
    std::function<bool()> office_installed; // "COM模式" needs an office suite
    ExportFolder export_folder;             // none: outputs go beside their sources
    std::string wordcopy_dir;               // copies of Word files in use; made at construction
    int com_threads = 1;                    // workers of the com2pdf.exe pool
};

// The program's: the process-wide service controller, the installed office suite, the temporary
// "wordcopy/" folder and one com2pdf.exe worker per physical core.
Other2PdfTabSetup other2pdf_program_setup(boost::asio::io_context& timers, TabDialogs& dialogs,
                                          toolkit::WindowImplBase& window,
                                          ExportFolder export_folder);

// The key of an item's com2pdf.exe job in the pool: item indexes are per list, and the pool
// serves the three document groups.
int com_job_key(int group, int index);

} // namespace jobs

class COther2PdfTab : public CTabUI {
public:
    using item_type = s_other_2_pdf_list_item;
    using item_ptr = std::shared_ptr<item_type>;
    using list_type = CConvertList<item_type>;

    explicit COther2PdfTab(jobs::Other2PdfTabSetup setup);
    ~COther2PdfTab() override;

    void DoInit() override;
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view class_name) override;
    void Notify(toolkit::TNotifyUI& msg) override;

    void add_files(const std::vector<std::string>& paths) override;
    void add_file(const std::string& path) override;

    // Every result of this tab's service tasks (dispatcher thread).
    void aspose_callback(S_RPC_RESULT& result);

    // What tests look at.
    int current_group() const { return current_group_; }
    list_type* list(int group) const;
    bool com_mode(int group) const;
    bool merge_images() const { return merge_images_; }
    int running_jobs(int group) const { return batches_.running(group); }

private:
    struct GroupControls {
        list_type* list = nullptr;
        jobs::PageControls controls;         // dragBtnV<n>, convertBtn<n>, convertingGif<n>
        toolkit::CControlUI* help = nullptr; // the "COM模式" help button
    };

    // other2pdf_tab.cpp: controls
    void cache_controls();
    void show_group(int group);
    void show_list(int group, bool has_items);
    int group_of_control(const toolkit::CControlUI* control) const;

    // other2pdf_tab_jobs.cpp: the jobs
    bool set_output(const item_ptr& item);
    void start_job(const item_ptr& item);
    void convert_all(int group);
    void convert_merged(const std::vector<item_ptr>& items);
    void com2pdf_job(const item_ptr& item, bool one_page);
    void finish_job(const item_ptr& item, int code, const std::string& message);
    void job_done(int group, const item_ptr& item);
    void end_batch(int group);
    void start_progress_animation(int group);
    bool progress_tick(int group);
    void cancel_job(const item_ptr& item, bool removal);
    void on_office_result(const S_RPC_RESULT& result);
    void on_images_result(const S_RPC_RESULT& result);
    void log_failure(const std::string& source_path, const std::string& message);
    // Sends a service call and books its task for the items; the task id.
    int send_task(jobs::TaskKind kind, int group, std::vector<int> items,
                  const std::function<int()>& send);

    // other2pdf_tab_notify.cpp: notifications
    void on_select_changed(toolkit::CControlUI& sender);
    void on_item_select(toolkit::CControlUI& sender, int index);
    void on_dropdown(toolkit::CControlUI& sender);
    void on_click(toolkit::TNotifyUI& msg);
    bool on_tab_click(toolkit::TNotifyUI& msg);
    void on_row_click(toolkit::CControlUI& sender);
    void on_convert_button(int group);
    void on_clear_list();
    void on_finish_open(int group);
    void on_select_pages(const item_ptr& item);
    void on_delete(const item_ptr& item);
    void on_cancel(const item_ptr& item);
    void on_check(toolkit::CControlUI& box, const item_ptr& item);
    void choose_files();

    jobs::TabDialogs& dialogs_;
    toolkit::WindowImplBase* window_;
    std::shared_ptr<jobs::Other2PdfService> service_;
    std::function<bool()> office_installed_;
    jobs::ExportFolder export_folder_;
    std::string wordcopy_dir_;

    std::mutex tab_mutex_;  // keeps clearing a list apart from jobs ending on other threads
    std::mutex send_mutex_; // held while a task is sent and booked; results wait for it

    // User-interface thread only.
    int current_group_ = jobs::kWordGroup;
    std::array<GroupControls, jobs::kOther2PdfGroups> groups_{};
    toolkit::CControlUI* finish_button_ = nullptr;

    // Options: written on the user-interface thread, read where jobs start (same thread).
    std::array<bool, jobs::kOther2PdfGroups> com_mode_{};
    bool excel_one_page_ = false;
    bool merge_images_ = true;
    bool compress_images_ = false;
    bool uniform_size_ = false;
    int uniform_mode_ = 0;

    // Shared with the dispatcher, pool and timer threads (each thread-safe).
    jobs::GroupBatches batches_;
    jobs::TaskBook tasks_;
    jobs::UiPoster ui_; // the end of a batch on the controls, while the tab lives
    std::unique_ptr<backends::CProcessThreadPool> com_pool_;
    std::unique_ptr<jobs::GroupTicker> ticker_;
    service_link::ListenerSubscription subscription_; // last: unregistered first
};

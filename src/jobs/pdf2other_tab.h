#pragma once
// CPdf2OtherTab: the page that turns PDF files into Word, Excel, PowerPoint, image, CAD, HTML or
// text files ("PdfToOtherTab.xml"). It is thin: it turns the page's notifications into calls of
// its jobs (jobs::Pdf2OtherJobs, pdf2other_jobs.h), shows the dialogs they need and keeps the
// page's controls in step (the drop area or the list, the convert button or the animation).
//
// Threads: user-interface thread, except what the jobs call back (the end of a batch), which is
// posted to the user-interface thread and dropped once the tab is gone.
//
// Ownership: the page owns its controls (the list among them); the tab owns its jobs, which own
// the helper pools, and the progress animation. The service, the timer context, the dialogs and
// the window outlive the tab. Destruction stops the animation, then the jobs (every job
// cancelled, pools joined), then the controls.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/pdf2other_jobs.h"
#include "jobs/tab_common_controls.h"
#include "jobs/tab_common_post.h"
#include "jobs/tab_common_progress.h"
#include "jobs/tab_dialogs.h"
#include "shell/tab_ui.h"

namespace boost::asio {
class io_context;
}
namespace toolkit {
class WindowImplBase;
class CTabLayoutUI;
} // namespace toolkit

class CPdf2OtherTab : public CTabUI {
public:
    CPdf2OtherTab(CAsposeService& service, boost::asio::io_context& timers,
                  jobs::TabDialogs& dialogs, toolkit::WindowImplBase& window,
                  jobs::s_pdf2other_setup setup);
    ~CPdf2OtherTab() override;

    void DoInit() override;
    void Notify(toolkit::TNotifyUI& msg) override;
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view class_name) override;

    void add_file(const std::string& path) override;
    void add_files(const std::vector<std::string>& paths) override;

    // The jobs behind the page (null until the page is built); for tests and benchmarks.
    jobs::Pdf2OtherJobs* jobs() { return jobs_.get(); }

private:
    void cache_controls();
    void on_select_changed(const std::string& name, toolkit::CControlUI* sender);
    void on_item_select(const std::string& name, toolkit::CControlUI* sender);
    bool on_tab_click(const std::string& name);
    void on_row_click(const std::string& name, toolkit::CControlUI* sender);
    void choose_target(const std::string& name);

    void convert_all();
    void start_one(const jobs::pdf2other_item& item);
    bool service_usable();
    void refresh_ocr_choice();
    void start_progress_animation();
    void batch_ended();
    void end_batch_on_screen();
    void show_finished_dialog();
    void clear_list();
    bool option_selected(std::string_view name) const;

    CAsposeService& service_;
    boost::asio::io_context& timers_;
    jobs::TabDialogs& dialogs_;
    toolkit::WindowImplBase& window_;
    jobs::s_pdf2other_setup setup_;
    jobs::UiPoster ui_; // the end of a batch, while the tab lives

    CPDF2OtherList* list_ = nullptr; // made by CreateControl, owned by the page
    jobs::PageControls controls_;
    toolkit::CTabLayoutUI* misc_tabs_ = nullptr;

    std::unique_ptr<jobs::Pdf2OtherJobs> jobs_;
    std::unique_ptr<jobs::ProgressAnimation> progress_; // destroyed before the jobs it steps
};

namespace jobs {

// The page as the workbench makes it: the process-wide conversion service, helpers from the
// program folder, the export folder as the main window says.
std::unique_ptr<CTabUI> make_pdf2other_tab(toolkit::WindowImplBase& window, TabDialogs& dialogs,
                                           boost::asio::io_context& timers,
                                           ExportFolder export_folder);

} // namespace jobs

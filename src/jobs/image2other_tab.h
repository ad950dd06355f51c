#pragma once
// CImage2OtherTab: the page that turns JPEG and PNG images into Word documents, Excel workbooks
// or text by recognition ("ImgToOtherTab.xml"). It is thin: it turns the page's notifications
// into calls of its jobs (jobs::Image2OtherJobs, image2other_tab_jobs.h), shows the dialogs they
// need and keeps the page's controls in step (the drop area or the list, the convert button or
// the animation).
//
// Threads: user-interface thread, except what the jobs call back (the end of a batch), which is
// posted to the user-interface thread and dropped once the tab is gone.
//
// Ownership: the page owns its controls (the list among them); the tab owns its jobs, which own
// the recognition pool, and the progress animation. The service, the timer context, the dialogs
// and the window outlive the tab. Destruction stops the animation, then the jobs (every job
// cancelled, the pool joined), then the controls.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/image2other_tab_jobs.h"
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

class CImage2OtherTab : public CTabUI {
public:
    // setup.ocr empty: recognition through COcrService on `service`, helpers from the program
    // folder.
    CImage2OtherTab(CAsposeService& service, boost::asio::io_context& timers,
                    jobs::TabDialogs& dialogs, toolkit::WindowImplBase& window,
                    jobs::s_image2other_setup setup);
    ~CImage2OtherTab() override;

    void DoInit() override;
    void Notify(toolkit::TNotifyUI& msg) override;
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view class_name) override;

    void add_file(const std::string& path) override;
    void add_files(const std::vector<std::string>& paths) override;

    // The jobs behind the page (null until the page is built); for tests.
    jobs::Image2OtherJobs* jobs() { return jobs_.get(); }

private:
    void cache_controls();
    void on_select_changed(const std::string& name, toolkit::CControlUI* sender);
    bool on_tab_click(const std::string& name);
    void on_row_click(const std::string& name, toolkit::CControlUI* sender);

    void convert_all();
    void start_progress_animation();
    void batch_ended();
    void show_finished_dialog();
    void clear_list();

    CAsposeService& service_;
    boost::asio::io_context& timers_;
    jobs::TabDialogs& dialogs_;
    toolkit::WindowImplBase& window_;
    jobs::s_image2other_setup setup_;
    jobs::UiPoster ui_; // the end of a batch, while the tab lives

    CImage2OtherList* list_ = nullptr; // made by CreateControl, owned by the page
    jobs::PageControls controls_;
    toolkit::CTabLayoutUI* misc_tabs_ = nullptr;

    std::unique_ptr<jobs::Image2OtherJobs> jobs_;
    std::unique_ptr<jobs::ProgressAnimation> progress_; // destroyed before the jobs it steps
};

namespace jobs {

// The page as the workbench makes it: the process-wide conversion service, helpers from the
// program folder, the export folder as the main window says.
std::unique_ptr<CTabUI> make_image2other_tab(toolkit::WindowImplBase& window, TabDialogs& dialogs,
                                             boost::asio::io_context& timers,
                                             ExportFolder export_folder);

} // namespace jobs

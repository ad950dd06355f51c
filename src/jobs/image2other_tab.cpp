#include "jobs/image2other_tab.h"

#include <exception>

#include "foundation/log.h"
#include "service_link/aspose_service.h"
#include "toolkit/button.h"
#include "toolkit/container.h"

CImage2OtherTab::CImage2OtherTab(CAsposeService& service, boost::asio::io_context& timers,
                                 jobs::TabDialogs& dialogs, toolkit::WindowImplBase& window,
                                 jobs::s_image2other_setup setup)
    : service_(service), timers_(timers), dialogs_(dialogs), window_(window),
      setup_(std::move(setup)) {
    if (!setup_.ocr.to_document && !setup_.ocr.to_text)
        setup_.ocr = jobs::image2other_ocr(service_, {});
    if (!setup_.service_ready)
        setup_.service_ready = [&service] { return service.is_ready(); };
}

CImage2OtherTab::~CImage2OtherTab() {
    ui_.end();
    progress_.reset();
    jobs_.reset();
}

std::unique_ptr<toolkit::CControlUI> CImage2OtherTab::CreateControl(std::string_view class_name) {
    return jobs::make_list(class_name, "Img2OtherList", list_);
}

void CImage2OtherTab::DoInit() {
    if (jobs_)
        return;
    if (!build_content("ImgToOtherTab.xml") || list_ == nullptr) {
        RemoveAll();
        list_ = nullptr;
        return;
    }
    jobs_ = std::make_unique<jobs::Image2OtherJobs>(
        *list_, setup_, [this] { ui_.post([this] { batch_ended(); }); });
    progress_ = std::make_unique<jobs::ProgressAnimation>(
        timers_, [jobs = jobs_.get()] { return jobs->tick(); });
    cache_controls();
    listen_to_window();
}

void CImage2OtherTab::cache_controls() {
    controls_.set_list(list_);
    controls_.find_in(*this);
    misc_tabs_ = dynamic_cast<toolkit::CTabLayoutUI*>(find("miscTabs"));
}

void CImage2OtherTab::Notify(toolkit::TNotifyUI& msg) {
    jobs::guarded_notify("CImage2OtherTab::Notify", msg, [this, &msg] {
        if (!jobs_)
            return;
        if (msg.type == toolkit::notify_type::windowinit) {
            cache_controls();
            return;
        }
        if (msg.sender == nullptr || !contains(msg.sender))
            return;
        const std::string& name = msg.sender->GetName();
        if (msg.type == toolkit::notify_type::selectchanged) {
            on_select_changed(name, msg.sender);
        } else if (msg.type == toolkit::notify_type::click) {
            if (msg.sender == controls_.finish_button()) {
                show_finished_dialog(); // the tab's own click at the end of a batch
                return;
            }
            if (!jobs::click_reaches(this, msg.sender))
                return;
            if (!on_tab_click(name))
                on_row_click(name, msg.sender);
        }
    });
}

void CImage2OtherTab::on_select_changed(const std::string& name, toolkit::CControlUI* sender) {
    auto* option = dynamic_cast<toolkit::COptionUI*>(sender);
    const bool selected = option != nullptr && option->IsSelected();
    if (const auto target = jobs::image2other_target(name)) {
        if (!selected)
            return;
        jobs_->choose_target(*target);
        if (misc_tabs_ != nullptr)
            misc_tabs_->SelectItem(target->misc_page);
    } else if (name == "selectAll") {
        list_->check_all(selected, true);
    }
}

bool CImage2OtherTab::on_tab_click(const std::string& name) {
    if (name == "addFileBtn" || name == "dragBtn")
        jobs::pick_files(&window_, {{"Image File(*.jpg)", "*.jpg;*.jpeg;*.png"}},
                         [this](const auto& files) { add_files(files); });
    else if (name == "convertBtn")
        convert_all();
    else if (name == "clearListBtn")
        clear_list();
    else
        return false;
    return true;
}

void CImage2OtherTab::on_row_click(const std::string& name, toolkit::CControlUI* sender) {
    const auto item = list_->find_item(static_cast<int>(sender->GetTag()));
    if (!item || item->row == nullptr)
        return;
    if (name == "openBtnL" || name == "dirBtnL") {
        jobs::open_row_output(*item, name == "dirBtnL", dialogs_);
    } else if (name == "checkboxL") {
        jobs::tick_row(*sender, *item, *list_, controls_);
    } else if (name == "startBtnL") {
        jobs_->start_job(item); // needs no tick and does not wait for other jobs
        start_progress_animation();
    } else if (name == "delBtnL") {
        jobs_->delete_item(item);
        if (list_->is_empty())
            controls_.show_list(false);
    } else if (name == "cancelBtnL") {
        jobs_->cancel_item(item);
    }
}

void CImage2OtherTab::convert_all() {
    if (!jobs_->any_checked()) {
        dialogs_.hint(jobs::gbk("请至少勾选一个文件！"));
        return;
    }
    jobs_->start_checked();
    start_progress_animation();
}

void CImage2OtherTab::start_progress_animation() {
    if (jobs_->running_jobs() <= 0)
        return;
    controls_.show_busy(true);
    progress_->start();
}

// Posted by the jobs; a new batch may have started meanwhile, and then this one's end is past.
void CImage2OtherTab::batch_ended() {
    if (jobs_->running_jobs() > 0)
        return;
    controls_.show_busy(false);
    controls_.select_all(false, true);
    controls_.click_finish(0, true);
}

void CImage2OtherTab::show_finished_dialog() {
    if (const auto item = jobs_->take_first_succeeded())
        dialogs_.finished_item(*item);
}

void CImage2OtherTab::clear_list() {
    if (list_->is_empty() || dialogs_.clear_list() != 1)
        return;
    jobs_->clear();
    controls_.show_list(false);
}

void CImage2OtherTab::add_files(const std::vector<std::string>& paths) {
    try {
        const auto wanted = jobs::filter_by_extension(paths, {".jpg", ".jpeg", ".png"});
        if (wanted.refused_any)
            dialogs_.hint(jobs::gbk("文件扩展应为(*.jpg,*.jpeg,*.png)"));
        if (wanted.accepted.empty())
            return;
        if (!setup_.service_ready()) {
            dialogs_.hint(jobs::gbk("转换模块初始化中..."));
            return;
        }
        for (const auto& path : wanted.accepted)
            add_file(path);
    } catch (const std::exception& e) {
        log_error("[CImage2OtherTab::add_files]%s", e.what());
    }
}

void CImage2OtherTab::add_file(const std::string& path) {
    if (!jobs_ || !jobs_->add_file(path))
        return;
    if (!controls_.list_shown())
        controls_.show_list(true);
}

namespace jobs {

std::unique_ptr<CTabUI> make_image2other_tab(toolkit::WindowImplBase& window, TabDialogs& dialogs,
                                             boost::asio::io_context& timers,
                                             ExportFolder export_folder) {
    s_image2other_setup setup;
    setup.export_folder = std::move(export_folder);
    return std::make_unique<CImage2OtherTab>(CAsposeService::instance(), timers, dialogs, window,
                                             std::move(setup));
}

} // namespace jobs

#include "jobs/image2other_tab.h"

#include <algorithm>
#include <exception>

#include "foundation/log.h"
#include "foundation/shell.h"
#include "service_link/aspose_service.h"
#include "toolkit/button.h"
#include "toolkit/container.h"
#include "toolkit/shell_dialogs.h"
#include "toolkit/ui_loop.h"

namespace {

const std::string& not_converted_text() {
    static const std::string text = jobs::gbk("文件尚未转换！");
    return text;
}

} // namespace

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
    *alive_ = false;
    progress_.reset();
    jobs_.reset();
}

std::unique_ptr<toolkit::CControlUI> CImage2OtherTab::CreateControl(std::string_view class_name) {
    if (class_name != "Img2OtherList")
        return nullptr;
    auto list = std::make_unique<CImage2OtherList>();
    list_ = list.get();
    return list;
}

void CImage2OtherTab::DoInit() {
    if (jobs_)
        return;
    if (!build_content("ImgToOtherTab.xml") || list_ == nullptr) {
        RemoveAll();
        list_ = nullptr;
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    jobs_ = std::make_unique<jobs::Image2OtherJobs>(*list_, setup_, [this, alive] {
        toolkit::post_to_ui([this, alive] {
            if (auto living = alive.lock(); living && *living)
                batch_ended();
        });
    });
    progress_ = std::make_unique<jobs::ProgressAnimation>(
        timers_, [jobs = jobs_.get()] { return jobs->tick(); });
    cache_controls();
    listen_to_window();
}

void CImage2OtherTab::cache_controls() {
    convert_btn_ = find("convertBtn");
    converting_gif_ = find("convertingGif");
    misc_tabs_ = dynamic_cast<toolkit::CTabLayoutUI*>(find("miscTabs"));
    select_all_ = dynamic_cast<toolkit::COptionUI*>(find("selectAll"));
    drop_area_ = find("dragBtnV");
    finish_btn_ = find("finishOpenFileBtn");
}

void CImage2OtherTab::Notify(toolkit::TNotifyUI& msg) {
    const std::string name = msg.sender != nullptr ? msg.sender->GetName() : std::string();
    try {
        if (!jobs_)
            return;
        if (msg.type == toolkit::notify_type::windowinit) {
            cache_controls();
            return;
        }
        if (msg.sender == nullptr || !contains(msg.sender))
            return;
        if (msg.type == toolkit::notify_type::selectchanged) {
            on_select_changed(name, msg.sender);
        } else if (msg.type == toolkit::notify_type::click) {
            if (msg.sender == finish_btn_) {
                show_finished_dialog(); // the tab's own click at the end of a batch
                return;
            }
            if (!jobs::click_reaches(this, msg.sender))
                return;
            if (!on_tab_click(name))
                on_row_click(name, msg.sender);
        }
    } catch (const std::exception& e) {
        log_error("[CImage2OtherTab::Notify][name=%s,type=%s]%s", name.c_str(), msg.type.c_str(),
                  e.what());
    } catch (...) {
        log_error("[CImage2OtherTab::Notify][name=%s,type=%s]SEH_UNKNOW_ERROR", name.c_str(),
                  msg.type.c_str());
    }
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
        pick_files();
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
        if (!item->succeeded)
            dialogs_.hint(not_converted_text());
        else if (name == "openBtnL")
            utility::open_output(item->output_dir, item->output_path, item->output_is_folder);
        else
            utility::open_output_folder(item->output_dir, item->output_path,
                                        item->output_is_folder);
    } else if (name == "checkboxL") {
        auto* box = dynamic_cast<toolkit::COptionUI*>(sender);
        item->checked = box != nullptr ? !box->IsSelected() : !item->checked;
        if (select_all_ != nullptr) {
            const auto items = list_->items();
            const bool all =
                std::all_of(items.begin(), items.end(), [](const auto& it) { return it->checked; });
            select_all_->Selected(all, false);
        }
    } else if (name == "startBtnL") {
        jobs_->start_job(item); // needs no tick and does not wait for other jobs
        start_progress_animation();
    } else if (name == "delBtnL") {
        jobs_->delete_item(item);
        if (list_->is_empty())
            show_list(false);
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
    if (convert_btn_ != nullptr)
        convert_btn_->SetVisible(false);
    if (converting_gif_ != nullptr)
        converting_gif_->SetVisible(true);
    progress_->start();
}

// Posted by the jobs; a new batch may have started meanwhile, and then this one's end is past.
void CImage2OtherTab::batch_ended() {
    if (jobs_->running_jobs() > 0)
        return;
    if (converting_gif_ != nullptr)
        converting_gif_->SetVisible(false);
    if (convert_btn_ != nullptr)
        convert_btn_->SetVisible(true);
    if (select_all_ != nullptr)
        select_all_->Selected(false, true);
    if (finish_btn_ != nullptr && GetManager() != nullptr)
        GetManager()->SendNotify(finish_btn_, toolkit::notify_type::click, 0, 0, true);
}

void CImage2OtherTab::show_finished_dialog() {
    if (const auto item = jobs_->take_first_succeeded())
        dialogs_.finished_item(*item);
}

void CImage2OtherTab::clear_list() {
    if (list_->is_empty() || dialogs_.clear_list() != 1)
        return;
    jobs_->clear();
    show_list(false);
}

void CImage2OtherTab::show_list(bool shown) {
    list_shown_ = shown;
    list_->SetVisible(shown);
    if (drop_area_ != nullptr)
        drop_area_->SetVisible(!shown);
}

void CImage2OtherTab::pick_files() {
    const auto files =
        utility::open_file_dialog(&window_, {{"Image File(*.jpg)", "*.jpg;*.jpeg;*.png"}});
    if (!files.empty())
        add_files(files);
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
    if (!list_shown_)
        show_list(true);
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

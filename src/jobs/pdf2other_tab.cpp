/*
 * Drives the PDF-to-other page. Notifications from the page's controls are routed by control name
 * into the tab's Pdf2OtherJobs, which holds the current choice (target, format, recognition and
 * options) and the list's jobs. DoInit builds the page, the jobs and the progress animation once.
 * A start passes service_usable and then the encryption and page-limit dialogs. The jobs then run
 * while the animation steps them, until the jobs report that the batch has ended; the page then
 * clears its ticks and the recognition choice and clicks the finish control.
 */
#include "jobs/pdf2other_tab.h"

#include <exception>

#include "foundation/log.h"
#include "jobs/outcome_report.h"
#include "jobs/pdf2other_rules.h"
#include "jobs/select_page_dlg.h"
#include "service_link/aspose_service.h"
#include "toolkit/button.h"
#include "toolkit/combo.h"
#include "toolkit/container.h"

CPdf2OtherTab::CPdf2OtherTab(CAsposeService& service, boost::asio::io_context& timers,
                             jobs::TabDialogs& dialogs, toolkit::WindowImplBase& window,
                             jobs::s_pdf2other_setup setup)
    : service_(service), timers_(timers), dialogs_(dialogs), window_(window),
      setup_(std::move(setup)) {}

CPdf2OtherTab::~CPdf2OtherTab() {
    // The poster is ended first, so a batch end posted from a worker is dropped instead of running
    // on a tab being destroyed. The animation goes before the jobs its tick reads.
    ui_.end();
    progress_.reset();
    jobs_.reset();
}

std::unique_ptr<toolkit::CControlUI> CPdf2OtherTab::CreateControl(std::string_view class_name) {
    return jobs::make_list(class_name, "PdfToOtherList", list_);
}

void CPdf2OtherTab::DoInit() {
    // A set jobs_ means the page is already built, so it is never built twice.
    if (jobs_) {
        return;
    }
    // Without the page file, or without the list that CreateControl makes, the tab stays empty
    // with jobs_ null, and Notify then ignores everything.
    if (!build_content("PdfToOtherTab.xml") || list_ == nullptr) {
        RemoveAll();
        list_ = nullptr;
        return;
    }
    // A batch that ends on the user-interface thread (cancel, delete, clear) ends on the screen at
    // once, before anything else can be added or ticked; one that ends on a worker is posted.
    jobs_ = std::make_unique<jobs::Pdf2OtherJobs>(
        *list_, service_, setup_, [this] { ui_.run_or_post([this] { batch_ended(); }); });
    // The tick captures a raw pointer to the jobs. The destructor resets progress_ before jobs_,
    // so the tick never runs after the jobs are gone.
    progress_ = std::make_unique<jobs::ProgressAnimation>(
        timers_, [jobs = jobs_.get()] { return jobs->tick(); });
    cache_controls();
    listen_to_window();
}

void CPdf2OtherTab::cache_controls() {
    controls_.set_list(list_);
    controls_.find_in(*this);
    // This stays null when the page has no "miscTabs" or it is another kind of control.
    // choose_target then skips the page switch, and refresh_ocr_choice reads page 0.
    misc_tabs_ = dynamic_cast<toolkit::CTabLayoutUI*>(find("miscTabs"));
}

bool CPdf2OtherTab::option_selected(std::string_view name) const {
    auto* option = dynamic_cast<toolkit::COptionUI*>(find(name));
    return option != nullptr && option->IsSelected();
}

void CPdf2OtherTab::Notify(toolkit::TNotifyUI& msg) {
    jobs::guarded_notify("CPdf2OtherTab::Notify", msg, [this, &msg] {
        if (!jobs_) {
            return;
        }
        // Cached control pointers are looked up again whenever the window initialises.
        if (msg.type == toolkit::notify_type::windowinit) {
            cache_controls();
            return;
        }
        if (msg.sender == nullptr || !contains(msg.sender)) {
            return;
        }
        const std::string& name = msg.sender->GetName();
        if (msg.type == toolkit::notify_type::selectchanged) {
            on_select_changed(name, msg.sender);
        } else if (msg.type == toolkit::notify_type::itemselect) {
            on_item_select(name, msg.sender);
        } else if (msg.type == toolkit::notify_type::click) {
            // The finish control is handled before click_reaches and before the tab and row
            // handlers.
            if (msg.sender == controls_.finish_button()) {
                show_finished_dialog(); // the tab's own click at the end of a batch
                return;
            }
            if (!jobs::click_reaches(this, msg.sender)) {
                return;
            }
            // Tab-wide buttons are tried first. Any other name is taken to be a control inside a
            // row.
            if (!on_tab_click(name)) {
                on_row_click(name, msg.sender);
            }
        }
    });
}

void CPdf2OtherTab::on_select_changed(const std::string& name, toolkit::CControlUI* sender) {
    auto* option = dynamic_cast<toolkit::COptionUI*>(sender);
    const bool selected = option != nullptr && option->IsSelected();
    auto& choice = jobs_->choice();
    // A target option acts only when it becomes selected, so the deselection of the previous
    // target changes nothing.
    if (jobs::pdf2other_target(name)) {
        if (selected) {
            choose_target(name);
        }
    } else if (name == "easyRo" || name == "noEasyRo") {
        if (selected) {
            choice.options.easy_edit = name == "easyRo";
        }
    } else if (name == "ocrRo" || name == "ocrRo1" || name == "ocrRo2") {
        // Unlike the paired options, the recognition option is stored both when it is selected and
        // when it is deselected.
        choice.ocr_on = selected;
    } else if (name == "oneSheetRo") {
        choice.options.one_sheet = selected;
    } else if (name == "oneImgRo" || name == "noOneImgRo") {
        if (selected) {
            choice.options.one_image = name == "oneImgRo";
        }
    } else if (name == "selectAll") {
        list_->check_all(selected, true);
    }
}

// The format falls back to the target's first one whatever its box shows; the editing mode and the
// recognition option are those the shown page shows.
void CPdf2OtherTab::choose_target(const std::string& name) {
    const auto target = jobs::pdf2other_target(name);
    auto& choice = jobs_->choice();
    // Precondition: name is a target name, as on_select_changed checks before calling, so target
    // holds a value.
    choice.target_format = target->format;
    choice.convtype = target->convtype;
    if (misc_tabs_ != nullptr) {
        misc_tabs_->SelectItem(target->misc_page);
        // Pages 0 and 2 (Word and PowerPoint in kTargets) are the ones read back for an "easyRo"
        // option.
        if (target->misc_page == 0 || target->misc_page == 2) {
            auto* page = misc_tabs_->GetItemAt(target->misc_page);
            auto* easy = dynamic_cast<toolkit::COptionUI*>(
                toolkit::CPaintManagerUI::FindSubControlByName(page, "easyRo"));
            if (easy != nullptr) {
                choice.options.easy_edit = easy->IsSelected();
            }
        }
    }
    refresh_ocr_choice();
}

void CPdf2OtherTab::refresh_ocr_choice() {
    // Example: the Excel page is 3, so ocr_on follows "ocrRo1". On page 1 (images) the option name
    // is empty, so ocr_on becomes false.
    const int page = misc_tabs_ != nullptr ? misc_tabs_->GetCurSel() : 0;
    const auto option = jobs::pdf2other_ocr_option(page);
    jobs_->choice().ocr_on = !option.empty() && option_selected(option);
}

void CPdf2OtherTab::on_item_select(const std::string& name, toolkit::CControlUI* sender) {
    auto* combo = dynamic_cast<toolkit::CComboUI*>(sender);
    if (combo == nullptr) {
        return;
    }
    // A box that has no format mapping leaves target_format as it was.
    if (auto format = jobs::pdf2other_box_format(name, combo->GetCurSel())) {
        jobs_->choice().target_format = *format;
    }
}

bool CPdf2OtherTab::on_tab_click(const std::string& name) {
    if (name == "addFileBtn" || name == "dragBtn") {
        jobs::pick_files(&window_, {{"PDF File(*.pdf)", "*.pdf"}},
                         [this](const auto& files) { add_files(files); });
    } else if (name == "convertBtn") {
        convert_all();
    } else if (name == "clearListBtn") {
        clear_list();
    } else {
        return false;
    }
    return true;
}

void CPdf2OtherTab::on_row_click(const std::string& name, toolkit::CControlUI* sender) {
    // Each row control carries its item's index as its tag, and a row already removed yields no
    // item.
    const auto item = list_->find_item(static_cast<int>(sender->GetTag()));
    if (!item || item->row == nullptr) {
        return;
    }
    if (name == "openBtnL" || name == "dirBtnL") {
        jobs::open_row_output(*item, name == "dirBtnL", dialogs_);
    } else if (name == "checkboxL") {
        jobs::tick_row(*sender, *item, *list_, controls_);
    } else if (name == "selectPageBtnL") {
        CSelectPageDlg<S_PDF_2_OTHER_LIST_ITEM> dialog(&window_, item);
        dialog.show();
    } else if (name == "startBtnL") {
        start_one(item);
    } else if (name == "delBtnL") {
        // Deleting the last row puts the page back into its empty state.
        jobs_->delete_item(item);
        if (list_->is_empty()) {
            controls_.show_list(false);
        }
    } else if (name == "cancelBtnL") {
        jobs_->cancel_item(item);
    }
}

// Before the service is ready only a Word job in the editable mode without recognition may go.
bool CPdf2OtherTab::service_usable() {
    const auto& choice = jobs_->choice();
    if (service_.is_ready() ||
        (choice.convtype == jobs::kind_pdf_to_word && choice.options.easy_edit && !choice.ocr_on)) {
        return true;
    }
    // Otherwise the user is told the module is still starting, and nothing starts.
    dialogs_.module_init();
    return false;
}

void CPdf2OtherTab::convert_all() {
    if (!service_usable()) {
        return;
    }
    // The checks run in order: service, at least one ticked row, encrypted files, then the page
    // limit. Any dialog answer other than 1 cancels the whole start.
    if (!jobs_->any_checked()) {
        dialogs_.hint(jobs::gbk("请至少勾选一个文件！"));
        return;
    }
    if (const auto locked = jobs_->encrypted_checked_paths(); !locked.empty()) {
        if (dialogs_.encrypted_files(locked) != 1) {
            return;
        }
    }
    const auto& choice = jobs_->choice();
    // This guard covers the same two kinds as ocr_page_limit_applies, which limits only Word and
    // Excel.
    if ((choice.convtype == jobs::kind_pdf_to_word || choice.convtype == jobs::kind_pdf_to_excel) &&
        choice.ocr_on) {
        if (const auto over = jobs_->over_ocr_limit_paths(); !over.empty()) {
            if (dialogs_.ocr_page_over(over) != 1) {
                return;
            }
        }
    }
    // ocr_on is set from the option on the page now shown, just before the jobs take the choice.
    refresh_ocr_choice();
    jobs_->start_checked();
    start_progress_animation();
}

// A single start needs no tick and does not wait for other jobs.
void CPdf2OtherTab::start_one(const jobs::pdf2other_item& item) {
    if (!service_usable()) {
        return;
    }
    // Only a readable file known to be encrypted asks the user. An unreadable file goes on to the
    // jobs without a dialog.
    if (item->readable && item->encrypted) {
        if (dialogs_.encrypted_files({item->source_path}) != 1) {
            return;
        }
    }
    // ocr_on is brought in line with the shown page before both the page-limit check and the
    // start.
    refresh_ocr_choice();
    if (jobs_->ocr_limit_applies(*item)) {
        if (dialogs_.ocr_page_over({item->source_path}) != 1) {
            return;
        }
    }
    jobs_->start_job(item);
    start_progress_animation();
}

void CPdf2OtherTab::start_progress_animation() {
    // A start that left no job running keeps the page idle.
    if (jobs_->running_jobs() <= 0) {
        return;
    }
    controls_.show_busy(true);
    progress_->start();
}

// Posted by the jobs; a new batch may have started meanwhile, and then this one's end is past.
void CPdf2OtherTab::batch_ended() {
    // Example: a batch ends on a worker and posts this call, but the user starts another batch
    // meanwhile. running_jobs is then above zero, and the screen stays busy.
    if (jobs_->running_jobs() > 0) {
        return;
    }
    end_batch_on_screen();
}

void CPdf2OtherTab::end_batch_on_screen() {
    controls_.show_busy(false);
    // Every row is unticked, also when the header box was unticked already (a row unticked by
    // hand), which would send no notification.
    controls_.select_all(false, false);
    list_->check_all(false, true);
    if (auto* ocr = dynamic_cast<toolkit::COptionUI*>(find("ocrRo"))) {
        ocr->Selected(false, true);
    }
    // The stored recognition choice is cleared, whichever page is shown.
    jobs_->choice().ocr_on = false;
    controls_.click_finish(0, true);
}

void CPdf2OtherTab::show_finished_dialog() {
    // Nothing is shown when the jobs have no succeeded item to give.
    if (const auto item = jobs_->take_first_succeeded()) {
        dialogs_.finished_item(*item);
    }
}

void CPdf2OtherTab::clear_list() {
    // An empty list asks nothing. The list is cleared only when the confirmation answers 1.
    if (list_->is_empty() || dialogs_.clear_list() != 1) {
        return;
    }
    jobs_->clear();
    controls_.show_list(false);
}

void CPdf2OtherTab::add_files(const std::vector<std::string>& paths) {
    try {
        // One hint covers every refused path in the drop, and the PDFs among the paths are still
        // added.
        const auto wanted = jobs::filter_by_extension(paths, {".pdf"});
        if (wanted.refused_any) {
            dialogs_.hint(jobs::gbk("文件扩展应为(*.pdf)"));
        }
        for (const auto& path : wanted.accepted) {
            add_file(path);
        }
    } catch (const std::exception& e) {
        log_error("[CPdf2OtherTab::add_files]%s", e.what());
    }
}

void CPdf2OtherTab::add_file(const std::string& path) {
    // This returns before DoInit has built the jobs. A path the jobs refuse leaves the list
    // hidden.
    if (!jobs_ || !jobs_->add_file(path)) {
        return;
    }
    if (!controls_.list_shown()) {
        controls_.show_list(true);
    }
}

namespace jobs {

std::unique_ptr<CTabUI> make_pdf2other_tab(toolkit::WindowImplBase& window, TabDialogs& dialogs,
                                           boost::asio::io_context& timers,
                                           ExportFolder export_folder) {
    s_pdf2other_setup setup;
    setup.export_folder = std::move(export_folder);
    // The setup carries only the export folder; its other fields keep their defaults.
    return std::make_unique<CPdf2OtherTab>(CAsposeService::instance(), timers, dialogs, window,
                                           std::move(setup));
}

} // namespace jobs

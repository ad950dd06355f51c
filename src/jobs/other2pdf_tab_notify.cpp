// COther2PdfTab: the page's notifications, its buttons and its rows' buttons.

#include <algorithm>
#include <exception>

#include "foundation/log.h"
#include "jobs/other2pdf_tab.h"
#include "jobs/select_page_dlg.h"
#include "toolkit/button.h"
#include "toolkit/combo.h"
#include "toolkit/list.h"

namespace {

// The group of a convert button ("convertBtn0" ... "convertBtn3"); -1 for another name.
int convert_button_group(const std::string& name) {
    constexpr std::string_view prefix = "convertBtn";
    if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const int group = name.back() - '0';
    return jobs::is_other2pdf_group(group) ? group : -1;
}

// The group whose "COM模式" combo this is; -1 for another name.
int com_combo_group(const std::string& name) {
    if (name == "wordComCb")
        return jobs::kWordGroup;
    if (name == "pptComCb")
        return jobs::kPowerPointGroup;
    if (name == "excelComCb")
        return jobs::kExcelGroup;
    return -1;
}

// The row a control sits in; null outside a row.
const toolkit::CControlUI* row_of(const toolkit::CControlUI* control) {
    for (; control != nullptr; control = control->GetParent())
        if (dynamic_cast<const toolkit::CListContainerElementUI*>(control) != nullptr)
            return control;
    return nullptr;
}

// The item of a row button: by the button's tag, or by its row where the list leaves a button
// of the row untagged (the image rows' cancel button).
COther2PdfTab::item_ptr row_item(const COther2PdfTab::list_type& list,
                                 const toolkit::CControlUI& button) {
    const auto* row = row_of(&button);
    auto item = list.find_item(static_cast<int>(button.GetTag()));
    if (item && item->row == row)
        return item;
    for (const auto& candidate : list.items())
        if (row != nullptr && candidate->row == row)
            return candidate;
    return nullptr;
}

} // namespace

void COther2PdfTab::Notify(toolkit::TNotifyUI& msg) {
    try {
        if (msg.type == toolkit::notify_type::windowinit) {
            cache_controls();
            return;
        }
        if (msg.sender == nullptr || !contains(msg.sender))
            return;
        if (msg.type == toolkit::notify_type::selectchanged)
            on_select_changed(*msg.sender);
        else if (msg.type == toolkit::notify_type::itemselect)
            on_item_select(*msg.sender, static_cast<int>(msg.wparam));
        else if (msg.type == toolkit::notify_type::dropdown)
            on_dropdown(*msg.sender);
        else if (msg.type == toolkit::notify_type::click)
            on_click(msg);
    } catch (const std::exception& e) {
        log_error("[COther2PdfTab::Notify]%s", e.what());
    } catch (...) {
        log_error("[COther2PdfTab::Notify]unknown exception");
    }
}

void COther2PdfTab::on_select_changed(toolkit::CControlUI& sender) {
    auto* option = dynamic_cast<toolkit::COptionUI*>(&sender);
    if (option == nullptr)
        return;
    const std::string& name = sender.GetName();
    if (const auto group = jobs::group_of_option(name)) {
        if (option->IsSelected())
            show_group(*group);
    } else if (name == "compressImgRo") {
        compress_images_ = option->IsSelected();
    } else if (name == "uniformSizeRo") {
        uniform_size_ = option->IsSelected();
        // The direction only counts with the uniform size: the box says so.
        if (auto* mode = find("uniformModeCb"))
            mode->SetEnabled(uniform_size_);
    } else if (name == "selectAll") {
        if (auto* list = this->list(group_of_control(&sender)))
            list->check_all(option->IsSelected(), true);
    }
}

void COther2PdfTab::on_item_select(toolkit::CControlUI& sender, int index) {
    const std::string& name = sender.GetName();
    if (name == "imgs2OnePdfCb") {
        merge_images_ = index == 0; // "是", "否"
        if (auto* uniform = find("uniformH"))
            uniform->SetVisible(merge_images_);
    } else if (name == "uniformModeCb") {
        uniform_mode_ = index == 1 ? 1 : 0;
    } else if (name == "e2pOnePageCb") {
        excel_one_page_ = index == 1; // "否", "是"
    } else if (const int group = com_combo_group(name); group >= 0) {
        const bool com = index == 1; // "标准模式", "COM模式"
        com_mode_[static_cast<std::size_t>(group)] = com;
        if (auto* help = groups_[static_cast<std::size_t>(group)].help)
            help->SetVisible(com);
    }
}

void COther2PdfTab::on_dropdown(toolkit::CControlUI& sender) {
    const int group = com_combo_group(sender.GetName());
    if (group < 0 || (office_installed_ && office_installed_()))
        return;
    // Without an office suite the group converts through the service; the box says so too, so
    // that choosing "COM模式" again is a change that sets the mode.
    com_mode_[static_cast<std::size_t>(group)] = false;
    if (auto* combo = dynamic_cast<toolkit::CComboUI*>(&sender))
        combo->SelectItem(0, false);
    if (auto* help = groups_[static_cast<std::size_t>(group)].help)
        help->SetVisible(false);
}

void COther2PdfTab::on_click(toolkit::TNotifyUI& msg) {
    // The finished batch's own click (wparam: group + 1) is not a user's.
    if (msg.sender == finish_button_) {
        on_finish_open(msg.wparam > 0 ? static_cast<int>(msg.wparam) - 1 : current_group_);
        return;
    }
    if (!jobs::click_reaches(this, msg.sender))
        return;
    if (!on_tab_click(msg))
        on_row_click(*msg.sender);
}

bool COther2PdfTab::on_tab_click(toolkit::TNotifyUI& msg) {
    const std::string& name = msg.sender->GetName();
    if (const int group = convert_button_group(name); group >= 0) {
        on_convert_button(group);
    } else if (name == "addFileBtn" || name == "dragBtn") {
        choose_files();
    } else if (name == "clearListBtn") {
        on_clear_list();
    } else {
        return false;
    }
    return true;
}

void COther2PdfTab::choose_files() {
    jobs::pick_files(window_, {jobs::group_file_filter(current_group_)},
                     [this](const auto& files) { add_files(files); });
}

void COther2PdfTab::on_convert_button(int group) {
    auto* list = this->list(group);
    if (list == nullptr)
        return;
    const auto items = list->items();
    if (std::none_of(items.begin(), items.end(),
                     [](const item_ptr& item) { return item->checked; })) {
        dialogs_.hint(jobs::gbk("请至少勾选一个文件！"));
        return;
    }
    convert_all(group);
}

void COther2PdfTab::on_clear_list() {
    const int group = current_group_;
    auto* list = this->list(group);
    if (list == nullptr || list->is_empty() || dialogs_.clear_list() != 1)
        return;
    {
        const std::lock_guard lock(tab_mutex_);
        for (const int task : tasks_.take_group(group))
            service_->cancel_rpc_task(task);
        for (const auto& item : list->items()) {
            if (item->converting && group != jobs::kImageGroup)
                com_pool_->cancel_task(jobs::com_job_key(group, item->index));
            // A result that is already on its way must find nothing to finish.
            list->set_item_state(item, jobs::state_waiting);
        }
        list->clear_items();
    }
    show_list(group, false);
    batches_.end_all(group);
    batches_.clear_started(group);
    end_batch(group);
}

void COther2PdfTab::on_finish_open(int group) {
    if (!jobs::is_other2pdf_group(group))
        return;
    if (const auto item = batches_.take_first_succeeded(group))
        dialogs_.finished_item(*item);
}

void COther2PdfTab::on_row_click(toolkit::CControlUI& sender) {
    const int group = group_of_control(&sender);
    auto* list = this->list(group);
    if (list == nullptr)
        return;
    const auto item = row_item(*list, sender);
    if (!item)
        return;
    const std::string& name = sender.GetName();
    if (name == "startBtnL") {
        start_job(item);
        start_progress_animation(group);
    } else if (name == "openBtnL" || name == "dirBtnL") {
        jobs::open_row_output(*item, name == "dirBtnL", dialogs_);
    } else if (name == "checkboxL") {
        on_check(sender, item);
    } else if (name == "upBtnL") {
        list->move_item_up(item);
    } else if (name == "downBtnL") {
        list->move_item_down(item);
    } else if (name == "selectPageBtnL") {
        on_select_pages(item);
    } else if (name == "delBtnL") {
        on_delete(item);
    } else if (name == "cancelBtnL") {
        on_cancel(item);
    }
}

void COther2PdfTab::on_check(toolkit::CControlUI& box, const item_ptr& item) {
    // The click comes before the box changes: the item takes the state it is about to show.
    if (dynamic_cast<toolkit::COptionUI*>(&box) == nullptr)
        return;
    auto& group = groups_[static_cast<std::size_t>(item->source_group)];
    jobs::tick_row(box, *item, *group.list, group.controls);
}

void COther2PdfTab::on_select_pages(const item_ptr& item) {
    CSelectPageDlg<item_type> dialog(window_, item);
    dialog.show();
    // Word jobs carry their range as first and last page rather than as excluded pages.
    if (item->source_group == jobs::kWordGroup)
        item->excluded_pages = {item->page_begin, item->page_end};
}

void COther2PdfTab::on_delete(const item_ptr& item) {
    const int group = item->source_group;
    auto* list = this->list(group);
    cancel_job(item, true);
    if (item->converting) {
        list->set_item_state(item, jobs::state_waiting);
        job_done(group, item);
        batches_.forget(group, item);
    }
    list->remove_item(item);
    if (list->is_empty())
        show_list(group, false);
}

void COther2PdfTab::on_cancel(const item_ptr& item) {
    const int group = item->source_group;
    cancel_job(item, false);
    list(group)->set_item_state(item, jobs::state_waiting);
    job_done(group, item);
    batches_.forget(group, item);
}

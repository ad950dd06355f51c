#include "jobs/tab_common_controls.h"

#include <exception>

#include "foundation/log.h"
#include "foundation/shell.h"
#include "jobs/tab_common.h"
#include "toolkit/control.h"
#include "toolkit/paint_manager.h"
#include "toolkit/shell_dialogs.h"

namespace jobs {

namespace {

toolkit::CControlUI* find_below(const toolkit::CControlUI* scope, std::string_view name) {
    return scope != nullptr ? toolkit::CPaintManagerUI::FindSubControlByName(scope, name) : nullptr;
}

std::string suffixed(std::string_view name, std::string_view suffix) {
    std::string full(name);
    full += suffix;
    return full;
}

} // namespace

void PageControls::find_in(toolkit::CControlUI& page, std::string_view suffix) {
    page_ = &page;
    drop_area_ = find_below(&page, suffixed("dragBtnV", suffix));
    convert_button_ = find_below(&page, suffixed("convertBtn", suffix));
    busy_ = find_below(&page, suffixed("convertingGif", suffix));
    auto* header = find_below(list_, "selectAll");
    if (header == nullptr)
        header = find_below(&page, "selectAll");
    select_all_ = dynamic_cast<toolkit::COptionUI*>(header);
    finish_button_ = find_below(&page, "finishOpenFileBtn");
}

void PageControls::show_list(bool shown) {
    list_shown_ = shown;
    if (list_ != nullptr)
        list_->SetVisible(shown);
    if (drop_area_ != nullptr)
        drop_area_->SetVisible(!shown);
}

void PageControls::show_busy(bool busy) {
    if (convert_button_ != nullptr)
        convert_button_->SetVisible(!busy);
    if (busy_ != nullptr)
        busy_->SetVisible(busy);
}

void PageControls::select_all(bool selected, bool notify) {
    if (select_all_ != nullptr)
        select_all_->Selected(selected, notify);
}

void PageControls::click_finish(std::uintptr_t wparam, bool async) const {
    if (finish_button_ == nullptr || page_ == nullptr)
        return;
    if (auto* manager = page_->GetManager())
        manager->SendNotify(finish_button_, toolkit::notify_type::click, wparam, 0, async);
}

void open_output_of(bool succeeded, const std::string& output_dir, const std::string& output_path,
                    bool output_is_folder, bool folder, TabDialogs& dialogs) {
    if (!succeeded)
        dialogs.hint(gbk("文件尚未转换！"));
    else if (!folder)
        utility::open_output(output_dir, output_path, output_is_folder);
    else
        utility::open_output_folder(output_dir, output_path, output_is_folder);
}

void pick_files(toolkit::WindowImplBase* window, const std::vector<toolkit::file_filter>& filters,
                const std::function<void(const std::vector<std::string>&)>& add) {
    const auto files = utility::open_file_dialog(window, filters);
    if (!files.empty())
        add(files);
}

void guarded_notify(const char* where, const toolkit::TNotifyUI& msg,
                    const std::function<void()>& handle) {
    const std::string name = msg.sender != nullptr ? msg.sender->GetName() : std::string();
    try {
        handle();
    } catch (const std::exception& e) {
        log_error("[%s][name=%s,type=%s]%s", where, name.c_str(), msg.type.c_str(), e.what());
    } catch (...) {
        log_error("[%s][name=%s,type=%s]SEH_UNKNOW_ERROR", where, name.c_str(), msg.type.c_str());
    }
}

} // namespace jobs

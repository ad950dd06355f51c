#pragma once
// Pieces every conversion page uses to keep its controls in step, apart from any one page:
//
// - PageControls: the controls around one job list of a page: the list or, while it is empty,
//   the drop area ("dragBtnV"); the convert button ("convertBtn") or, while jobs run, the
//   converting animation ("convertingGif"); the list header's "selectAll" box; the page's hidden
//   "finishOpenFileBtn", which the end of a batch clicks to show the finished dialog. A page with
//   several lists numbers the per-list names ("dragBtnV0"). A control the page lacks is left
//   alone.
// - make_list: the page's list control, as the layout asks for it.
// - tick_row: a row's check box, with the header box following the rows.
// - open_row_output: a row's open-file and open-folder buttons.
// - pick_files: the file dialog, whose choice goes where a drop goes.
// - guarded_notify: a page's handling of a notification, logging what it throws.
//
// Threads: user-interface thread only (they touch controls). Ownership: the controls belong to
// the page's control tree; PageControls only points at them and must not outlive the page.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/tab_dialogs.h"
#include "toolkit/backend.h"
#include "toolkit/button.h"
#include "toolkit/notify.h"

namespace toolkit {
class CControlUI;
class WindowImplBase;
} // namespace toolkit

namespace jobs {

class PageControls {
public:
    // The list, as the page's CreateControl made it.
    void set_list(toolkit::CControlUI* list) { list_ = list; }

    // Looks the other controls up inside `page`; `suffix` follows each per-list name. The header
    // box is looked for in the list first, then in the page.
    void find_in(toolkit::CControlUI& page, std::string_view suffix = {});

    // The list (shown) or the drop area.
    void show_list(bool shown);
    bool list_shown() const { return list_shown_; }

    // The converting animation (busy) or the convert button.
    void show_busy(bool busy);

    // Sets the header box, with (notify) or without the notification a user's click sends.
    void select_all(bool selected, bool notify);

    toolkit::CControlUI* finish_button() const { return finish_button_; }
    // Clicks the finish button as SendNotify does (wparam, async); nothing when the page has no
    // such button or is not in a window.
    void click_finish(std::uintptr_t wparam, bool async) const;

private:
    toolkit::CControlUI* page_ = nullptr;
    toolkit::CControlUI* list_ = nullptr;
    toolkit::CControlUI* drop_area_ = nullptr;
    toolkit::CControlUI* convert_button_ = nullptr;
    toolkit::CControlUI* busy_ = nullptr;
    toolkit::COptionUI* select_all_ = nullptr;
    toolkit::CControlUI* finish_button_ = nullptr;
    bool list_shown_ = false;
};

// The list control when the layout asks for `list_class`, with `list` pointing at it (it belongs
// to the page's control tree); null for another class.
template <typename List>
std::unique_ptr<toolkit::CControlUI> make_list(std::string_view class_name,
                                               std::string_view list_class, List*& list) {
    if (class_name != list_class)
        return nullptr;
    auto made = std::make_unique<List>();
    list = made.get();
    return made;
}

// A row's check box was clicked. The click comes before the box changes, so the item takes the
// state the box is about to show (a sender that is no box flips it); the header box then shows,
// without notifying, whether every item of the list is checked.
template <typename List, typename Item>
void tick_row(toolkit::CControlUI& box, Item& item, const List& list, PageControls& controls) {
    const auto* option = dynamic_cast<const toolkit::COptionUI*>(&box);
    item.checked = option != nullptr ? !option->IsSelected() : !item.checked;
    const auto items = list.items();
    controls.select_all(
        std::all_of(items.begin(), items.end(), [](const auto& it) { return it->checked; }), false);
}

// A row's "openBtnL" (the output; folder false) or "dirBtnL" (its folder); a job that has not
// succeeded says so instead.
void open_output_of(bool succeeded, const std::string& output_dir, const std::string& output_path,
                    bool output_is_folder, bool folder, TabDialogs& dialogs);

template <typename Item>
void open_row_output(const Item& item, bool folder, TabDialogs& dialogs) {
    open_output_of(static_cast<bool>(item.succeeded), item.output_dir, item.output_path,
                   static_cast<bool>(item.output_is_folder), folder, dialogs);
}

// The file dialog over `window`; what the user chose goes to `add` (not called when nothing was).
void pick_files(toolkit::WindowImplBase* window, const std::vector<toolkit::file_filter>& filters,
                const std::function<void(const std::vector<std::string>&)>& add);

// Runs `handle`; what it throws is logged as "[<where>][name=<sender>,type=<type>]<what>" and
// goes no further.
void guarded_notify(const char* where, const toolkit::TNotifyUI& msg,
                    const std::function<void()>& handle);

} // namespace jobs

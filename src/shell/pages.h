#pragma once
// The pages of the main window's "mainTabs": which layout class name makes which page controller.
// A conversion tab plugs in by making its controller in make_page.

#include <memory>
#include <optional>
#include <string_view>

#include "jobs/tab_dialogs.h"
#include "shell/tab_ui.h"
#include "shell/timer_service.h"
#include "toolkit/paint_manager.h"
#include "toolkit/window_impl_base.h"

namespace shell {

// What the page controllers are made with.
struct page_context {
    toolkit::CPaintManagerUI& manager;
    toolkit::WindowImplBase& window;
    timer_service& timers;
    jobs::TabDialogs& dialogs;
};

// The page number of a layout class name ("HomeTab" 0 ... "ImageToOtherTab" 4), compared without
// regard to case; nothing for another name.
std::optional<int> page_of_class(std::string_view class_name);

// The controller of a page number; null for a number outside 0..4.
std::unique_ptr<CTabUI> make_page(int page, const page_context& context);

// A page that shows its layout and nothing more (a conversion tab before its controller exists).
class layout_page : public CTabUI {
public:
    explicit layout_page(std::string_view skin_file) : skin_file_(skin_file) {}
    void DoInit() override { build_content(skin_file_); }

private:
    std::string_view skin_file_;
};

} // namespace shell

#pragma once
// CMainWindow: the program's one top-level window. It holds the five pages of "mainTabs" (the home
// page and the four conversion tabs), the caption with the user area and the main menu, and the
// bottom bar with the export-folder choice. It starts the conversion service link once it is
// shown, hands dropped files to the current page, shows and hides the user panel, runs the exit
// confirmation, and lends the pages its timer service.
//
// Threads: user-interface thread only, except that other threads reach show_user() by posting to
// it (toolkit::post_to_ui). Life: made by the entry point, destroyed by itself in OnFinalMessage
// (or by its owner in tests, see delete_on_final_message); the page controllers go with the
// window's controls. The timer service is stopped and joined on destruction.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "shell/login_event_handler.h"
#include "shell/tab_dialogs.h"
#include "shell/tab_ui.h"
#include "shell/timer_service.h"
#include "toolkit/combo.h"
#include "toolkit/container.h"
#include "toolkit/menu.h"
#include "toolkit/window_impl_base.h"

namespace shell {

// The user panel (CUserInfoWindow) as the main window drives it.
class IUserPanel {
public:
    virtual ~IUserPanel() = default;
    // Closes the panel window; the object stays harmless until destroyed.
    virtual void close() = 0;
};

// Notifications of the user panel to the main window.
enum user_panel_event : int {
    kPanelEntered = 0, // the pointer entered the panel
    kPanelLeft = 1,    // the pointer left it
    kPanelLogout = 2,  // the user logged out
};

// Makes and shows the panel for the user at the screen point, owned by the main window; the panel
// reports through on_event (user-interface thread). Null: no panel.
using user_panel_factory = std::function<std::unique_ptr<IUserPanel>(
    toolkit::WindowImplBase& owner, const s_user_info& user, toolkit::point screen_point,
    std::function<void(int event)> on_event)>;

// Pages of "mainTabs" by number.
inline constexpr int kHomePage = 0;
inline constexpr int kPdfToOtherPage = 1;
inline constexpr int kOtherToPdfPage = 2;
inline constexpr int kPdfToolsPage = 3;
inline constexpr int kImageToOtherPage = 4;

// Delays of the user panel's closing timer (timer 0).
inline constexpr int kPanelCloseAfterHeaderMs = 300;
inline constexpr int kPanelCloseAfterPanelMs = 100;

} // namespace shell

class CMainWindow : public toolkit::WindowImplBase, public CLoginEventHandler {
public:
    CMainWindow();
    ~CMainWindow() override;

    // The window made last and not yet destroyed; null when none.
    static CMainWindow* instance();

    std::string GetWindowClassName() const override { return "MainWindow"; }
    std::string GetSkinFile() override { return "MainWindow.xml"; }
    void OnFinalMessage() override;
    void InitWindow() override;
    void Notify(toolkit::TNotifyUI& msg) override;
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view class_name) override;
    long HandleCustomMessage(const toolkit::window_message& msg, bool& handled) override;
    long OnSysCommand(const toolkit::window_message& msg, bool& handled) override;
    long OnMouseMove(const toolkit::window_message& msg, bool& handled) override;

    void on_login_result(bool success, const s_user_info& user) override;
    void on_switch_login(toolkit::WindowImplBase* dialog, const std::string& button) override;

    // Shows a logged-in user in the user area (nothing for an empty token). The avatar is fetched
    // on a detached thread and set when it arrives.
    void show_user(const s_user_info& user);
    // The page controllers by page number (a copy of the map; the pages belong to the window).
    std::map<int, CTabUI*> tabs() const { return tabs_; }
    shell::timer_service& timers() { return *timers_; }

    // The export-folder setting as the tabs read it when they start jobs.
    bool use_custom_export_dir() const { return use_custom_dir_; }
    const std::string& custom_export_dir() const { return custom_dir_; }

    // Tests keep the window object after it is destroyed (it deletes itself by default) and do
    // not want the loop to quit.
    void delete_on_final_message(bool value) { delete_on_final_ = value; }

private:
    void on_window_init();
    void on_click(const std::string& name);
    void on_tab_select(int page);
    void on_export_dir_select(int item);
    void choose_custom_dir();
    void show_custom_dir();
    void show_main_menu();
    void run_menu_command(const std::string& command);
    void confirm_exit();
    void drop_files(const toolkit::window_message& msg);
    void show_logged_out();
    void set_avatar(const std::string& image_bytes);
    void show_user_panel();
    void close_user_panel();
    void on_panel_event(int event);
    void on_panel_timer();
    bool pointer_on_header(toolkit::point pt) const;
    void prepare_folders();

    std::map<int, CTabUI*> tabs_;
    std::unique_ptr<shell::timer_service> timers_;
    std::unique_ptr<shell::WorkbenchTabDialogs> tab_dialogs_; // lent to the pages
    std::string default_dir_;                                 // the desktop folder, ending with "/"
    std::string custom_dir_; // the custom export folder, ending with "/"
    bool use_custom_dir_ = false;
    std::unique_ptr<toolkit::CMenuWnd> menu_;
    toolkit::CTabLayoutUI* main_tabs_ = nullptr;
    std::unique_ptr<shell::IUserPanel> user_panel_;
    toolkit::CControlUI* icon_btn_ = nullptr;
    toolkit::CControlUI* nick_name_btn_ = nullptr;
    bool header_hovered_ = false;
    bool panel_hovered_ = false;
    bool panel_shown_ = false;
    bool delete_on_final_ = true;
    // Cleared on destruction, so that work posted by detached threads finds the window gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#pragma once
// What the main window asks of the rest of the program: the runtime probe and its installation
// dialog, the service link start, the start-up status refresh, the login dialogs and the user
// panel. The program uses the defaults; tests replace them (before the window is made) to keep a
// window test away from real processes and servers.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/server_api.h"
#include "shell/main_window.h"
#include "shell/pages.h"

namespace shell {

struct s_main_window_hooks {
    // Installed runtime versions ("20", "40"); empty when none.
    std::function<std::vector<std::string>()> runtime_versions;
    // Whether something the service needs is missing (no version at all included).
    std::function<bool()> runtime_install_needed;
    // Offers to install the runtime, modally, owned by the window.
    std::function<void(toolkit::WindowImplBase& owner)> install_runtime;
    // Wires the service link's reports, error dialog and runtime list, then starts it.
    std::function<void()> start_service;
    // Starts the status refresh; the callback gets a refreshed user on the refreshing thread.
    std::function<void(cloud::ShowUserCallback show_user)> start_status_refresh;
    // Opens the login dialog of a way of logging in ("wechatBtn", "qqBtn", "phoneBtn"), modally;
    // returns when it and the dialogs it switched to have closed.
    std::function<void(CMainWindow& window, const std::string& way)> show_login;
    // Makes the page controller of a page number (shell::make_page).
    std::function<std::unique_ptr<CTabUI>(int page, const page_context& context)> make_page;
    // Makes and shows the user panel (CUserInfoWindow).
    user_panel_factory make_user_panel;
};

// The program's own hooks.
s_main_window_hooks default_main_window_hooks();
// The hooks in use (the defaults until replaced). User-interface thread.
const s_main_window_hooks& main_window_hooks();
void set_main_window_hooks(s_main_window_hooks hooks);

} // namespace shell

#include "shell/main_window.h"

#include <exception>
#include <functional>
#include <thread>

#include "cloud/http_client.h"
#include "cloud/server_api.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/machine_identity.h"
#include "foundation/shell.h"
#include "platform/desktop.h"
#include "platform/encoding.h"
#include "shell/common_dialogs.h"
#include "shell/feedback_dlg.h"
#include "shell/guarded.h"
#include "shell/main_window_hooks.h"
#include "shell/pages.h"
#include "shell/texts.h"
#include "shell/update_dlg.h"
#include "toolkit/common_dlg.h"
#include "toolkit/shell_dialogs.h"
#include "toolkit/ui_loop.h"

using toolkit::notify_type::click;

namespace {

CMainWindow* g_main_window = nullptr;

int thread_number() {
    auto id = std::hash<std::thread::id>{}(std::this_thread::get_id());
    return static_cast<int>(id & 0x7FFFFFFF);
}

} // namespace

CMainWindow::CMainWindow() {
    g_main_window = this;
    timers_ = std::make_unique<shell::timer_service>();
    tab_dialogs_ = std::make_unique<shell::WorkbenchTabDialogs>(*this, m_pm);
    try {
        default_dir_ = utility::special_folder(utility::kDesktopFolder);
        custom_dir_ = default_dir_;
        if (load_login_config() == 0) {
            const s_login_config config = current_login_config();
            use_custom_dir_ = config.use_custom_export_dir != 0;
            if (!config.export_dir.empty())
                custom_dir_ = config.export_dir;
            utility::create_dir(custom_dir_);
        }
        prepare_folders();
    } catch (...) {
        // Start with what was set; the folders are made again when used.
    }
}

CMainWindow::~CMainWindow() {
    *alive_ = false;
    timers_->stop();
    if (user_panel_)
        user_panel_->close();
    user_panel_.reset();
    menu_.reset();
    if (g_main_window == this)
        g_main_window = nullptr;
}

CMainWindow* CMainWindow::instance() {
    return g_main_window;
}

void CMainWindow::prepare_folders() {
    utility::del_dir(utility::tmp_dir());
    utility::create_dir(utility::tmp_dir());
    utility::create_dir(utility::firstpage_dir());
    utility::create_dir(utility::spechar_dir());
    utility::create_dir(utility::zoomdir_dir());
    utility::create_dir(utility::saveas_dir());
}

void CMainWindow::OnFinalMessage() {
    toolkit::ui_loop::instance().quit(0);
    if (delete_on_final_)
        delete this;
}

std::unique_ptr<toolkit::CControlUI> CMainWindow::CreateControl(std::string_view class_name) {
    auto page = shell::page_of_class(class_name);
    if (!page)
        return nullptr;
    const auto& maker = shell::main_window_hooks().make_page;
    auto controller = maker ? maker(*page, {m_pm, *this, *timers_, *tab_dialogs_}) : nullptr;
    if (controller)
        tabs_[*page] = controller.get();
    return controller;
}

void CMainWindow::InitWindow() {
    try {
        main_tabs_ = dynamic_cast<toolkit::CTabLayoutUI*>(m_pm.FindControl("mainTabs"));
        icon_btn_ = m_pm.FindControl("iconBtn");
        nick_name_btn_ = m_pm.FindControl("nickNameBtn");
        if (auto* combo = dynamic_cast<toolkit::CComboUI*>(m_pm.FindControl("exportDirCb")))
            combo->SelectItem(use_custom_dir_ ? 1 : 0, false);
        if (use_custom_dir_)
            show_custom_dir();
        if (auto* version = m_pm.FindControl("versionLa"))
            version->SetText(shell::gbk("版本 ") + system_facts().app_version);
        show_logged_out();
        std::weak_ptr<bool> alive = alive_;
        shell::main_window_hooks().start_status_refresh([alive](const s_user_info& user) {
            toolkit::post_to_ui([alive, user] {
                if (auto living = alive.lock(); living && *living && g_main_window)
                    g_main_window->show_user(user);
            });
        });
    } catch (...) {
        // The window works without what failed here.
    }
}

void CMainWindow::Notify(toolkit::TNotifyUI& msg) {
    shell::guarded("[CMainWindow::Notify]", [&] {
        if (msg.type == toolkit::notify_type::windowinit) {
            on_window_init();
        } else if (msg.type == toolkit::notify_type::tabselect && msg.sender == main_tabs_) {
            on_tab_select(static_cast<int>(msg.wparam));
        } else if (msg.type == toolkit::notify_type::itemselect && msg.sender &&
                   msg.sender->GetName() == "exportDirCb") {
            on_export_dir_select(static_cast<int>(msg.wparam));
        } else if (msg.type == click && msg.sender) {
            on_click(msg.sender->GetName());
        }
    });
}

void CMainWindow::on_window_init() {
    const auto& hooks = shell::main_window_hooks();
    std::vector<std::string> versions = hooks.runtime_versions();
    std::string joined;
    for (const auto& version : versions)
        joined += (joined.empty() ? "" : ",") + version;
    log_debug("Microsoft .NET Framework Version=%s", joined.c_str());
    if (hooks.runtime_install_needed())
        hooks.install_runtime(*this);
    hooks.start_service();
}

void CMainWindow::on_click(const std::string& name) {
    if (name == "minBtn") {
        toolkit::window_message msg;
        msg.id = toolkit::WM_SYSCOMMAND;
        msg.wparam = toolkit::SC_MINIMIZE;
        SendMessage(std::move(msg));
    } else if (name == "closeBtn") {
        confirm_exit();
    } else if (name == "backHomeBtn") {
        if (main_tabs_)
            main_tabs_->SelectItem(shell::kHomePage);
    } else if (name == "loginBtn") {
        shell::main_window_hooks().show_login(*this, "wechatBtn");
    } else if (name == "contactBtn") {
        utility::open_support_page();
    } else if (name == "officialWebsiteBtn") {
        platform::open_url(cloud::site_url());
    } else if (name == "feedbackBtn") {
        CFeedbackDlg dialog(this);
    } else if (name == "customDirBtn") {
        choose_custom_dir();
    } else if (name == "openExportDirBtn") {
        auto folder = platform::native_path(custom_dir_);
        platform::open_with_desktop(folder, folder);
    } else if (name == "menuBtn") {
        show_main_menu();
    }
}

void CMainWindow::on_tab_select(int page) {
    if (auto* bar = m_pm.FindControl("exportDirH"))
        bar->SetVisible(page != shell::kHomePage);
}

void CMainWindow::on_export_dir_select(int item) {
    auto* row = m_pm.FindControl("customDirH");
    if (item == 0) {
        use_custom_dir_ = false;
        if (row)
            row->SetVisible(false);
        custom_dir_ = default_dir_;
    } else if (item == 1) {
        use_custom_dir_ = true;
        show_custom_dir();
    }
}

void CMainWindow::show_custom_dir() {
    if (auto* label = m_pm.FindControl("customDirLa")) {
        label->SetText(custom_dir_);
        label->SetToolTip(custom_dir_);
    }
    if (auto* row = m_pm.FindControl("customDirH"))
        row->SetVisible(true);
}

void CMainWindow::choose_custom_dir() {
    auto chosen = utility::pick_folder(this, shell::gbk("请选择文件夹"));
    if (!chosen)
        return;
    std::string folder = *chosen + "/";
    if (!utility::is_dir_writable(folder)) {
        shell::show_hint(this, shell::gbk("您选择的目录没有访问权限"));
        return;
    }
    custom_dir_ = folder;
    show_custom_dir();
}

void CMainWindow::show_main_menu() {
    menu_.reset();
    auto* button = m_pm.FindControl("menuBtn");
    if (!button)
        return;
    // The menu opens below the caption, its right edge under the menu button's right edge.
    const toolkit::rect& pos = button->GetPos();
    constexpr int kMenuWidth = 155;
    auto at = ClientToScreen({pos.right - kMenuWidth, pos.bottom});
    menu_ = toolkit::CMenuWnd::Show(this, "MainMenu.xml", at);
}

void CMainWindow::run_menu_command(const std::string& command) {
    if (command == "checkUpdate") {
        shell::show_update(this);
    } else if (command == "feedback") {
        CFeedbackDlg dialog(this);
    } else if (command == "viewLog") {
        auto folder = platform::native_path(utility::log_dir());
        platform::open_with_desktop(folder, folder);
    } else if (command == "machineID") {
        shell::show_machine_id(this);
    } else if (command == "about") {
        shell::show_about(this);
    }
}

void CMainWindow::confirm_exit() {
    toolkit::CCommonDlg dialog(this, "dlg/ExitDlg.xml",
                               [](toolkit::CCommonDlg& dlg, toolkit::TNotifyUI& msg) {
                                   if (msg.type != click || !msg.sender)
                                       return;
                                   const std::string& name = msg.sender->GetName();
                                   if (name == "okBtn")
                                       dlg.Close(1);
                                   else if (name == "cancelBtn" || name == "closeBtn")
                                       dlg.Close(2);
                               });
    if (dialog.get_result() != 1)
        return;
    s_login_config config = current_login_config();
    config.use_custom_export_dir = use_custom_dir_ ? 1 : 0;
    config.export_dir = custom_dir_;
    set_current_login_config(config);
    save_login_config(config);
    Close(0);
    utility::remove_tmp_dir();
}

long CMainWindow::HandleCustomMessage(const toolkit::window_message& msg, bool& handled) {
    shell::guarded("[CMainWindow::HandleCustomMessage]", [&] {
        switch (msg.id) {
        case toolkit::WM_NCLBUTTONDBLCLK:
            handled = true; // the window has a fixed size
            break;
        case toolkit::WM_TIMER:
            if (msg.wparam == 0) {
                on_panel_timer();
                handled = true;
            }
            break;
        case toolkit::WM_DROPFILES:
            drop_files(msg);
            handled = true;
            break;
        case toolkit::WM_MENUCOMMAND:
            run_menu_command(msg.text);
            handled = true;
            break;
        default:
            break;
        }
    });
    return 0;
}

long CMainWindow::OnSysCommand(const toolkit::window_message& msg, bool& handled) {
    log_debug("[CMainWindow::OnSysCommand]threadid=%d", thread_number());
    // Closing through the desktop (a key, the task bar) asks as the close button does.
    if (msg.wparam == toolkit::SC_CLOSE) {
        handled = true;
        shell::guarded("[CMainWindow::OnSysCommand]", [&] { confirm_exit(); });
    }
    return 0;
}

void CMainWindow::drop_files(const toolkit::window_message& msg) {
    if (!main_tabs_ || main_tabs_->GetCurSel() == shell::kHomePage)
        return; // the home page takes no files
    auto it = tabs_.find(main_tabs_->GetCurSel());
    if (it != tabs_.end() && it->second)
        it->second->add_files(foundation::to_gbk_paths(msg.files));
}

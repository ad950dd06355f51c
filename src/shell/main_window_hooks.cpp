#include "shell/main_window_hooks.h"

#include <memory>

#include "cloud/http_client.h"
#include "cloud/login_phone_dlg.h"
#include "cloud/login_qq_dlg.h"
#include "cloud/login_user_info_window.h"
#include "cloud/login_wechat_dlg.h"
#include "cloud/web_engine.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "platform/encoding.h"
#include "platform/shared_library.h"
#include "service_link/aspose_service.h"
#include "shell/install_component_dlg.h"
#include "shell/runtime_probe.h"
#include "shell/service_error_dlg.h"

namespace shell {
namespace {

void offer_runtime_install(toolkit::WindowImplBase& owner) {
    CInstallComponentDlg dialog(&owner); // returns when it has closed
}

void send_service_report(const std::string& path, const std::string& body) {
    std::string reply;
    net::post_json(cloud::api_url(path), body, reply);
}

void start_service_link() {
    auto& service = CAsposeService::instance();
    service.set_report_sender(send_service_report);
    service.set_error_dialog(std::make_shared<CServiceErrorDlg>());
    service.set_dotnet_versions(detect_dotnet_versions);
    service.init();
}

// The web view's engine: "kalpora_web.so" in the program folder, loaded when a login dialog first
// shows a page, so that a workbench that never does carries no browser.
cloud::WebEngine* load_program_web_engine() {
    const auto path = platform::native_path(utility::program_dir() + "kalpora_web.so");
    std::string error;
    using entry = cloud::WebEngine* (*)();
    void* found = platform::library_symbol(path, "kalpora_web_engine", error);
    if (!found) {
        log_error("[load_program_web_engine]%s", error.c_str());
        return nullptr;
    }
    return reinterpret_cast<entry>(found)();
}

// Each dialog runs modally in its constructor, with the window as its CLoginEventHandler.
void show_login_dialog(CMainWindow& window, const std::string& way) {
    cloud::set_web_engine_loader(load_program_web_engine);
    if (way == "qqBtn")
        CQQLoginDlg dialog(&window, &window);
    else if (way == "phoneBtn")
        CPhoneLoginDlg dialog(&window, &window, window.timers().context());
    else
        CWechatLoginDlg dialog(&window, &window);
}

// The user panel as the main window drives it.
class UserPanel : public IUserPanel {
public:
    UserPanel(const s_user_info& user, std::function<void(int event)> on_event)
        : window_(user, std::move(on_event)) {}
    bool show(toolkit::WindowImplBase& owner, toolkit::point at) {
        return window_.show_at(owner, at);
    }
    void close() override {
        if (window_.IsWindow())
            window_.Close();
    }

private:
    CUserInfoWindow window_;
};

std::unique_ptr<IUserPanel> make_user_panel(toolkit::WindowImplBase& owner, const s_user_info& user,
                                            toolkit::point at,
                                            std::function<void(int event)> on_event) {
    auto panel = std::make_unique<UserPanel>(user, std::move(on_event));
    if (!panel->show(owner, at))
        return nullptr;
    return panel;
}

s_main_window_hooks& hooks() {
    static s_main_window_hooks current = default_main_window_hooks();
    return current;
}

} // namespace

s_main_window_hooks default_main_window_hooks() {
    s_main_window_hooks defaults;
    defaults.runtime_versions = detect_dotnet_versions;
    defaults.runtime_install_needed = runtime_install_needed;
    defaults.install_runtime = offer_runtime_install;
    defaults.start_service = start_service_link;
    defaults.start_status_refresh = cloud::start_user_status_refresh;
    defaults.show_login = show_login_dialog;
    defaults.make_page = make_page;
    defaults.make_user_panel = make_user_panel;
    return defaults;
}

const s_main_window_hooks& main_window_hooks() {
    return hooks();
}

void set_main_window_hooks(s_main_window_hooks replacement) {
    hooks() = std::move(replacement);
}

} // namespace shell

/*
 * Supplies the QQ specifics to WebLoginDlg. The three address hooks forward to the cloud QQ
 * helpers, while the base class watches the view's address, runs the exchange, and reloads or
 * closes the dialog. Button clicks, new-window requests and JavaScript calls are answered here and
 * never reach the base.
 */
#include "cloud/login_qq_dlg.h"

#include <exception>

#include "cloud/login_codes.h"
#include "cloud/server_api.h"
#include "foundation/log.h"
#include "foundation/text.h"

CQQLoginDlg::CQQLoginDlg(toolkit::WindowImplBase* parent, CLoginEventHandler* handler)
    : WebLoginDlg(handler, "CQQLoginDlg") {
    run(parent, utility::utf8_to_gbk("QQ登录"));
}

void CQQLoginDlg::Notify(toolkit::TNotifyUI& msg) {
    try {
        // Only clicks that have a sender are handled; every other notification is ignored.
        if (msg.type != toolkit::notify_type::click || !msg.sender)
            return;
        const std::string& name = msg.sender->GetName();
        if (name == "closeBtn")
            Close(0);
        else if (name == "backBtn")
            switch_to(name);
    } catch (const std::exception& e) {
        log_error("[CQQLoginDlg::Notify]%s", e.what());
    }
}

void CQQLoginDlg::OnWkeURLChanged(CWkeWebkitUI* web_view, const std::string& url) {
    log_debug("[CQQLoginDlg::OnWkeURLChanged]url:%s", url.c_str());
    WebLoginDlg::OnWkeURLChanged(web_view, url);
}

cloud::WebPage* CQQLoginDlg::OnWkeCreateView(CWkeWebkitUI* web_view,
                                             const cloud::NewViewRequest& /*request*/) {
    // Handing back the current page makes any new window the page asks for load in this same view;
    // with no view there is nothing to hand back.
    return web_view ? web_view->web_view() : nullptr;
}

std::optional<std::string> CQQLoginDlg::OnWkeJsToNative(CWkeWebkitUI* /*web_view*/,
                                                        const std::string& /*first*/,
                                                        const std::string& /*second*/,
                                                        void* /*context*/) {
    // Every JavaScript call gets an empty string rather than nullopt.
    return std::string();
}

std::string CQQLoginDlg::sign_in_url() const {
    return cloud::qq_sign_in_url();
}

std::string CQQLoginDlg::code_of(const std::string& url) const {
    return cloud::qq_code(url);
}

std::string CQQLoginDlg::request_url(const std::string& code) const {
    return cloud::qq_login_url(code);
}

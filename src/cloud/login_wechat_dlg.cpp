/*
 * Supplies the WeChat specifics to WebLoginDlg. The address hooks forward to the cloud WeChat
 * helpers, and Notify handles the window's start and its buttons.
 */
#include "cloud/login_wechat_dlg.h"

#include <exception>

#include "cloud/login_codes.h"
#include "cloud/login_markers.h"
#include "cloud/server_api.h"
#include "foundation/log.h"
#include "foundation/text.h"

CWechatLoginDlg::CWechatLoginDlg(toolkit::WindowImplBase* parent, CLoginEventHandler* handler)
    : WebLoginDlg(handler, "CWechatLoginDlg") {
    run(parent, utility::utf8_to_gbk("微信登录"));
}

void CWechatLoginDlg::Notify(toolkit::TNotifyUI& msg) {
    try {
        if (msg.type == toolkit::notify_type::windowinit) {
            // Done on the windowinit notification, so it runs once per window.
            cloud::show_last_login_marker(m_pm, true);
        } else if (msg.type == toolkit::notify_type::click && msg.sender) {
            const std::string& name = msg.sender->GetName();
            if (name == "closeBtn")
                Close(0);
            else if (name == "qqBtn" || name == "phoneBtn")
                switch_to(name);
        }
    } catch (const std::exception& e) {
        log_error("[CWechatLoginDlg::Notify]%s", e.what());
    }
}

std::string CWechatLoginDlg::sign_in_url() const {
    return cloud::wechat_sign_in_url();
}

std::string CWechatLoginDlg::code_of(const std::string& url) const {
    return cloud::wechat_code(url);
}

std::string CWechatLoginDlg::request_url(const std::string& code) const {
    return cloud::wechat_login_url(code);
}

#pragma once
// CWechatLoginDlg: logging in with WeChat ("dlg/LoginDlg.xml"): the web site's WeChat sign-in page
// in a web view ("loginWB"); the address the page ends on carries the code for "user/info". Shows
// which way of logging in was used last; "qqBtn" and "phoneBtn" switch to the other ways.
//
// Threads: user-interface thread. The constructor shows the dialog modally and returns when it
// (and any dialog it switched to) has closed.

#include "cloud/login_web_dlg.h"

class CWechatLoginDlg : public cloud::WebLoginDlg {
public:
    CWechatLoginDlg(toolkit::WindowImplBase* parent, CLoginEventHandler* handler);

    std::string GetWindowClassName() const override { return "LoginDlg"; }
    std::string GetSkinFile() override { return "dlg/LoginDlg.xml"; }
    void Notify(toolkit::TNotifyUI& msg) override;

protected:
    std::string web_container() const override { return "loginWB"; }
    std::string sign_in_url() const override;
    std::string code_of(const std::string& url) const override;
    std::string request_url(const std::string& code) const override;
};

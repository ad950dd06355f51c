#pragma once
// CQQLoginDlg: logging in with QQ ("dlg/QQLoginDlg.xml"): QQ's OAuth 2.0 sign-in page in a web
// view ("QQloginWB"); QQ redirects the view to the web site's callback address with the code for
// "user/info". Windows the page opens show in the same view. "backBtn" returns to the WeChat way.
//
// Threads: user-interface thread. The constructor shows the dialog modally and returns when it
// (and any dialog it switched to) has closed.

#include "cloud/login_web_dlg.h"

class CQQLoginDlg : public cloud::WebLoginDlg {
public:
    CQQLoginDlg(toolkit::WindowImplBase* parent, CLoginEventHandler* handler);

    std::string GetWindowClassName() const override { return "QQLoginDlg"; }
    std::string GetSkinFile() override { return "dlg/QQLoginDlg.xml"; }
    void Notify(toolkit::TNotifyUI& msg) override;

    void OnWkeURLChanged(CWkeWebkitUI* web_view, const std::string& url) override;
    cloud::WebPage* OnWkeCreateView(CWkeWebkitUI* web_view,
                                    const cloud::NewViewRequest& request) override;
    std::optional<std::string> OnWkeJsToNative(CWkeWebkitUI* web_view, const std::string& first,
                                               const std::string& second, void* context) override;

protected:
    std::string web_container() const override { return "QQloginWB"; }
    std::string sign_in_url() const override;
    std::string code_of(const std::string& url) const override;
    std::string request_url(const std::string& code) const override;
};

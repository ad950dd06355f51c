#pragma once
// What the WeChat and QQ login dialogs share: a web view in a container of the layout showing the
// sign-in page, and the exchange that follows when the page's address carries a code: a GET of
// "user/info" with it; a good user record closes the dialog and goes to the CLoginEventHandler,
// anything else loads the sign-in page again so that the user can retry.
//
// Threads: user-interface thread only (the GET runs on a detached thread and answers there).
// Life: a derived dialog calls run() from its constructor, which returns when the dialog has
// closed; the web engine is started for it and its page goes with the dialog's controls.

#include <memory>
#include <string>

#include "cloud/web_view.h"
#include "shell/login_event_handler.h"
#include "toolkit/window_impl_base.h"

namespace cloud {

class WebLoginDlg : public toolkit::WindowImplBase, public IWkeCallback {
public:
    ~WebLoginDlg() override;

    void InitWindow() override;
    // Every navigation goes on (the control still refuses what is not http or https).
    bool OnWkeNavigation(CWkeWebkitUI* web_view, int navigation_type,
                         const std::string& url) override;
    void OnWkeURLChanged(CWkeWebkitUI* web_view, const std::string& url) override;

    CWkeWebkitUI* web_view() const { return web_; }
    // Whether a "user/info" request is on its way.
    bool requesting() const { return requesting_; }

protected:
    WebLoginDlg(CLoginEventHandler* handler, std::string class_name);
    // Shows the dialog modally over the parent; returns when it has closed.
    void run(toolkit::WindowImplBase* parent, const std::string& title);

    // The container of the layout that takes the web view.
    virtual std::string web_container() const = 0;
    virtual std::string sign_in_url() const = 0;
    // The code in an address the page went to, or "".
    virtual std::string code_of(const std::string& url) const = 0;
    // The address of the "user/info" GET for a code.
    virtual std::string request_url(const std::string& code) const = 0;

    // Closes the dialog and asks the window to open the dialog of another way to log in.
    void switch_to(const std::string& button);
    CLoginEventHandler* handler() const { return handler_; }

private:
    void on_user_reply(int status, const std::string& reply);

    CLoginEventHandler* handler_; // not owned; the window that opened the dialog
    std::string class_name_;      // "CWechatLoginDlg", "CQQLoginDlg": the log's place
    std::string sign_in_;
    CWkeWebkitUI* web_ = nullptr; // owned by the container in the layout
    bool requesting_ = false;
    // Cleared on destruction: a late reply finds the dialog gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace cloud

/*
 * Drives the web sign-in shared by the login dialogs. InitWindow places a web view in the layout
 * and loads the sign-in page, and OnWkeURLChanged picks a code out of each address and starts one
 * GET. on_user_reply then settles that GET on the user-interface thread. The alive_ flag drops
 * replies that arrive after destruction, and requesting_ blocks a second exchange until the first
 * reply is seen.
 */
#include "cloud/login_web_dlg.h"

#include <exception>

#include "cloud/login_codes.h"
#include "cloud/login_request.h"
#include "cloud/server_api.h"
#include "foundation/log.h"
#include "toolkit/container.h"

namespace cloud {

WebLoginDlg::WebLoginDlg(CLoginEventHandler* handler, std::string class_name)
    : handler_(handler), class_name_(std::move(class_name)) {
    // Paired with finalize_web_engine in the destructor.
    init_web_engine();
}

WebLoginDlg::~WebLoginDlg() {
    *alive_ = false;
    finalize_web_engine();
}

void WebLoginDlg::run(toolkit::WindowImplBase* parent, const std::string& title) {
    if (!Create(parent, title))
        return;
    CenterWindow();
    ShowModal();
}

void WebLoginDlg::InitWindow() {
    // Kept so that a refused reply can reload the same page.
    sign_in_ = sign_in_url();
    auto* box = dynamic_cast<toolkit::CContainerUI*>(m_pm.FindControl(web_container()));
    // With no such container, web_ stays null and the dialog shows no page.
    if (!box)
        return;
    auto control = std::make_unique<CWkeWebkitUI>();
    control->SetName(web_container() + "View");
    web_ = static_cast<CWkeWebkitUI*>(box->Add(std::move(control)));
    web_->load_url("about:blank");
    web_->set_listener(this);
    web_->load_url(sign_in_);
}

bool WebLoginDlg::OnWkeNavigation(CWkeWebkitUI* /*web_view*/, int /*navigation_type*/,
                                  const std::string& /*url*/) {
    return true;
}

void WebLoginDlg::OnWkeURLChanged(CWkeWebkitUI* /*web_view*/, const std::string& url) {
    const std::string code = code_of(url);
    // One exchange at a time: a page that shows the same code twice must not spend it twice.
    if (code.empty() || requesting_)
        return;
    const std::string request = request_url(code);
    log_debug("[%s::OnWkeURLChanged]request:%s", class_name_.c_str(), request.c_str());
    requesting_ = true;
    get_for_login(request, alive_, class_name_ + "::OnWkeURLChanged",
                  [this](int status, const std::string& reply) { on_user_reply(status, reply); });
}

void WebLoginDlg::on_user_reply(int status, const std::string& reply) {
    // Cleared first, so even a reply for a closed window frees the dialog for another code.
    requesting_ = false;
    if (!IsWindow())
        return; // closed meanwhile: its controls are gone
    try {
        // A non-zero status changes nothing: the current page stays.
        if (status == 0) {
            s_user_info user;
            if (net::parse_user_reply(reply, user) == 0) {
                Close(1);
                if (handler_)
                    handler_->on_login_result(true, user);
            } else if (web_) {
                web_->load_url(sign_in_);
            }
        }
    } catch (const std::exception&) {
        // A failed exchange leaves the user on the page, as a refused code does.
    }
    log_debug("[%s::OnWkeURLChanged]response:%s", class_name_.c_str(),
              loggable_reply(reply).c_str());
}

void WebLoginDlg::switch_to(const std::string& button) {
    Close(0);
    if (handler_)
        handler_->on_switch_login(this, button);
}

} // namespace cloud

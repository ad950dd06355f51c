/*
 * Runs the user panel. show_at creates and shows the popup, and the windowinit notification fills
 * the id button from the stored user record. Clicks and pointer crossings of the panel become
 * PanelEvent values, which reach the owner's callback through tell.
 */
#include "cloud/login_user_info_window.h"

#include <exception>

#include "cloud/login_codes.h"
#include "foundation/log.h"
#include "toolkit/shell_dialogs.h"

CUserInfoWindow::CUserInfoWindow(const s_user_info& user, std::function<void(int event)> callback)
    : user_(user), callback_(std::move(callback)) {}

bool CUserInfoWindow::show_at(toolkit::WindowImplBase& owner, toolkit::point screen_point) {
    // The rectangle has no size, only its top-left corner at the screen point; a failed Create
    // leaves the panel unshown and returns false.
    if (!Create(&owner, "", toolkit::window_style::popup,
                {screen_point.x, screen_point.y, screen_point.x, screen_point.y}))
        return false;
    ShowWindow(true);
    return true;
}

void CUserInfoWindow::InitWindow() {
    auto* panel = m_pm.FindControl("userInfoV");
    // With no such panel in the layout, no crossing events are ever sent.
    if (!panel)
        return;
    // Crossings of the panel's edge, once each: the toolkit raises them per control.
    panel->SetEventHandler([this](toolkit::TEventUI& event) {
        if (event.type == toolkit::event_type::mouse_enter)
            tell(kPointerEntered);
        else if (event.type == toolkit::event_type::mouse_leave)
            tell(kPointerLeft);
    });
}

void CUserInfoWindow::Notify(toolkit::TNotifyUI& msg) {
    try {
        if (msg.type == toolkit::notify_type::windowinit) {
            fill();
        } else if (msg.type == toolkit::notify_type::click && msg.sender) {
            const std::string& name = msg.sender->GetName();
            if (name == "userIdBtn")
                utility::copy_to_clipboard(this, std::to_string(user_.id));
            else if (name == "loginOutBtn")
                tell(kLogout);
        }
    } catch (const std::exception& e) {
        log_error("[CUserInfoWindow::Notify]%s", e.what());
    }
}

void CUserInfoWindow::fill() {
    // An empty token leaves the button with the layout's own text.
    if (user_.token.empty())
        return;
    if (auto* button = m_pm.FindControl("userIdBtn"))
        button->SetText(cloud::user_panel_text(user_));
}

// A missing callback is skipped, and a throwing one is logged instead of reaching the toolkit's
// message handling.
void CUserInfoWindow::tell(int event) {
    try {
        if (callback_)
            callback_(event);
    } catch (const std::exception& e) {
        log_error("[CUserInfoWindow::tell]%s", e.what());
    }
}

#pragma once
// CUserInfoWindow: the user panel ("UserInfoWindow.xml") that the main window shows under the
// avatar while someone is logged in: "userIdBtn" shows the way of logging in, the name and the id
// and copies the id to the clipboard; "loginOutBtn" logs out. The panel tells its owner through
// the callback: kPointerEntered / kPointerLeft when the pointer crosses "userInfoV", kLogout for
// "loginOutBtn".
//
// Threads: user-interface thread. Life: made and destroyed by its owner (the main window), shown
// with show_at; the callback must stay callable while the panel lives.

#include <functional>

#include "foundation/settings.h"
#include "toolkit/window_impl_base.h"

class CUserInfoWindow : public toolkit::WindowImplBase {
public:
    enum PanelEvent : int { kPointerEntered = 0, kPointerLeft = 1, kLogout = 2 };

    CUserInfoWindow(const s_user_info& user, std::function<void(int event)> callback);

    std::string GetWindowClassName() const override { return "UserInfoWnd"; }
    std::string GetSkinFile() override { return "UserInfoWindow.xml"; }
    void InitWindow() override;
    void Notify(toolkit::TNotifyUI& msg) override;

    // Creates the window owned by `owner` with its top left at the screen point and shows it.
    bool show_at(toolkit::WindowImplBase& owner, toolkit::point screen_point);

private:
    void fill();
    void tell(int event);

    s_user_info user_;
    std::function<void(int event)> callback_;
};

#pragma once
// CPhoneLoginDlg: logging in with a phone number and an SMS code ("dlg/PhoneLoginDlg.xml").
// "getCaptchaBtn" asks the server to send a code ("sms/sendcode") and then counts down 60 s on
// the main window's timer service before it can be pressed again; "loginBtn" sends the number and
// the code to "user/info". A number that is not eleven digits starting with 1 is refused with a
// hint and nothing is sent. "qqBtn" and "wechatBtn" switch to the other ways of logging in.
//
// Threads: user-interface thread. The server calls run on detached threads and answer on the
// user-interface thread; the countdown's timer waits on the timer service's thread and each tick
// is handled on the user-interface thread. The constructor shows the dialog modally and returns
// when it (and any dialog it switched to) has closed; the timer goes with the dialog.

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "shell/login_event_handler.h"
#include "toolkit/window_impl_base.h"

class CPhoneLoginDlg : public toolkit::WindowImplBase {
public:
    static constexpr int kCountdownStart = 60;

    // `timers`: the context of the main window's timer service. `tick`: the countdown's step
    // (one second; tests take less).
    CPhoneLoginDlg(toolkit::WindowImplBase* parent, CLoginEventHandler* handler,
                   boost::asio::io_context& timers,
                   std::chrono::milliseconds tick = std::chrono::seconds(1));
    ~CPhoneLoginDlg() override;

    std::string GetWindowClassName() const override { return "phoneLoginDlg"; }
    std::string GetSkinFile() override { return "dlg/PhoneLoginDlg.xml"; }
    void InitWindow() override;
    void Notify(toolkit::TNotifyUI& msg) override;

    int countdown() const { return countdown_; }

private:
    void on_click(const std::string& name);
    void on_get_captcha();
    void on_captcha_reply(int status, const std::string& reply);
    void on_login();
    void on_login_reply(int status, const std::string& reply);
    void show_login_error(const std::string& text);
    std::string phone();
    void arm_timer(std::chrono::milliseconds after);
    void on_tick();

    CLoginEventHandler* handler_; // not owned
    std::chrono::milliseconds tick_;
    int countdown_ = kCountdownStart;
    boost::asio::steady_timer timer_; // used on the user-interface thread only
    toolkit::CControlUI* captcha_btn_ = nullptr;
    toolkit::CControlUI* error_h_ = nullptr;
    toolkit::CControlUI* error_la_ = nullptr;
    bool asking_code_ = false; // an "sms/sendcode" request is on its way
    bool logging_in_ = false;  // a "user/info" request is on its way
    // Cleared on destruction: late replies and ticks find the dialog gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

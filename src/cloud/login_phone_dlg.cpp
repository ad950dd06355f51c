#include "cloud/login_phone_dlg.h"

#include <cstdio>
#include <exception>

#include "cloud/api_reply.h"
#include "cloud/login_codes.h"
#include "cloud/login_markers.h"
#include "cloud/login_request.h"
#include "cloud/server_api.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "toolkit/ui_loop.h"

namespace {

std::string gbk(const char* utf8) {
    return utility::utf8_to_gbk(utf8);
}

} // namespace

CPhoneLoginDlg::CPhoneLoginDlg(toolkit::WindowImplBase* parent, CLoginEventHandler* handler,
                               boost::asio::io_context& timers, std::chrono::milliseconds tick)
    : handler_(handler), tick_(tick), timer_(timers) {
    if (!Create(parent, gbk("手机登录")))
        return;
    CenterWindow();
    ShowModal();
}

CPhoneLoginDlg::~CPhoneLoginDlg() {
    *alive_ = false;
    timer_.cancel();
}

void CPhoneLoginDlg::InitWindow() {
    captcha_btn_ = m_pm.FindControl("getCaptchaBtn");
    error_h_ = m_pm.FindControl("errorH");
    error_la_ = m_pm.FindControl("errorLa");
}

void CPhoneLoginDlg::Notify(toolkit::TNotifyUI& msg) {
    try {
        if (msg.type == toolkit::notify_type::windowinit) {
            cloud::show_last_login_marker(m_pm, false);
        } else if (msg.type == toolkit::notify_type::textchanged && msg.sender &&
                   msg.sender->GetName() == "phoneEdt") {
            if (auto* ok = m_pm.FindControl("ok"))
                ok->SetVisible(cloud::is_phone_valid(phone()));
        } else if (msg.type == toolkit::notify_type::click && msg.sender) {
            on_click(msg.sender->GetName());
        }
    } catch (const std::exception& e) {
        log_error("[CPhoneLoginDlg::Notify]%s", e.what());
    }
}

void CPhoneLoginDlg::on_click(const std::string& name) {
    if (name == "closeBtn") {
        Close(0);
    } else if (name == "qqBtn" || name == "wechatBtn") {
        Close(0);
        if (handler_)
            handler_->on_switch_login(this, name);
    } else if (name == "getCaptchaBtn") {
        on_get_captcha();
    } else if (name == "loginBtn") {
        on_login();
    }
}

std::string CPhoneLoginDlg::phone() {
    auto* edit = m_pm.FindControl("phoneEdt");
    return edit ? edit->GetText() : std::string();
}

void CPhoneLoginDlg::show_login_error(const std::string& text) {
    if (error_la_)
        error_la_->SetText(text);
    if (error_h_)
        error_h_->SetVisible(!text.empty());
}

void CPhoneLoginDlg::on_get_captcha() {
    if (!cloud::is_phone_valid(phone())) {
        show_login_error(gbk("请输入正确的手机号码"));
        return;
    }
    if (asking_code_)
        return;
    show_login_error("");
    const std::string request = cloud::sms_code_url(phone());
    log_debug("[CPhoneLoginDlg::on_get_captcha]request:%s", request.c_str());
    asking_code_ = true;
    cloud::get_for_login(
        request, alive_, "CPhoneLoginDlg::on_get_captcha",
        [this](int status, const std::string& reply) { on_captcha_reply(status, reply); });
}

void CPhoneLoginDlg::on_captcha_reply(int status, const std::string& reply) {
    asking_code_ = false;
    if (!IsWindow())
        return;
    if (status == 0) {
        bool sent = false;
        try {
            sent = cloud::ApiReply::from_raw(reply).success();
        } catch (const std::exception&) {
            sent = false;
        }
        if (sent) {
            if (captcha_btn_)
                captcha_btn_->SetEnabled(false);
            countdown_ = kCountdownStart;
            arm_timer(std::chrono::milliseconds(0));
        } else {
            show_login_error(gbk("获取验证码失败"));
        }
    }
    log_debug("[CPhoneLoginDlg::on_get_captcha]response:%s", reply.c_str());
}

void CPhoneLoginDlg::arm_timer(std::chrono::milliseconds after) {
    timer_.expires_after(after);
    std::weak_ptr<bool> alive = alive_;
    // The wait ends on the timer service's thread; the tick itself runs where the controls live.
    timer_.async_wait([alive, this](const boost::system::error_code& error) {
        if (error)
            return; // cancelled: the dialog is going, or the countdown was started anew
        toolkit::post_to_ui([alive, this] {
            if (auto living = alive.lock(); living && *living)
                on_tick();
        });
    });
}

void CPhoneLoginDlg::on_tick() {
    if (!captcha_btn_ || !IsWindow())
        return;
    char text[128];
    std::snprintf(text, sizeof text, "%s%d%s", "<c #148AFF>", countdown_,
                  gbk("S</c><c #000000>后重新发送</c>").c_str());
    captcha_btn_->SetText(text);
    --countdown_;
    if (countdown_ < 1) {
        captcha_btn_->SetText(gbk("获取验证码"));
        captcha_btn_->SetEnabled(true);
    } else {
        arm_timer(tick_);
    }
}

void CPhoneLoginDlg::on_login() {
    if (!cloud::is_phone_valid(phone())) {
        show_login_error(gbk("请输入正确的手机号码"));
        return;
    }
    if (logging_in_)
        return;
    auto* code = m_pm.FindControl("captchaEdt");
    const std::string request =
        cloud::phone_login_url(code ? code->GetText() : std::string(), phone());
    log_debug("[CPhoneLoginDlg::on_login]request:%s", request.c_str());
    logging_in_ = true;
    cloud::get_for_login(
        request, alive_, "CPhoneLoginDlg::on_login",
        [this](int status, const std::string& reply) { on_login_reply(status, reply); });
}

void CPhoneLoginDlg::on_login_reply(int status, const std::string& reply) {
    logging_in_ = false;
    if (!IsWindow())
        return;
    if (status == 0) {
        s_user_info user;
        if (net::parse_user_reply(reply, user) == 0) {
            Close(1);
            if (handler_)
                handler_->on_login_result(true, user);
        } else {
            show_login_error(gbk("验证码有误"));
        }
    }
    log_debug("[CPhoneLoginDlg::on_login]strResponse:%s", cloud::loggable_reply(reply).c_str());
}

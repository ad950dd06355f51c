// The three login dialogs and the user panel on the headless driver: the sign-in pages they load,
// the codes they take from the pages' addresses, the "user/info" exchange with the recording
// server, the switching between the ways of logging in, and the SMS countdown.

#include <gtest/gtest.h>

#include "cloud/login_codes.h"
#include "cloud/login_phone_dlg.h"
#include "cloud/login_qq_dlg.h"
#include "cloud/login_user_info_window.h"
#include "cloud/login_wechat_dlg.h"
#include "foundation/settings.h"
#include "login_fixture.h"
#include "toolkit/edit.h"

namespace login_testing {
namespace {

using web_view_testing::fake_page;

std::vector<std::string> visible_markers(toolkit::WindowImplBase& dialog) {
    std::vector<std::string> shown;
    for (const char* name : {"prevQQLa", "prevWXLa", "prevPHLa"})
        if (auto* marker = toolkit::headless_driver::find(dialog, name);
            marker && marker->IsVisible())
            shown.push_back(name);
    return shown;
}

TEST_F(login_test, wechat_code_of_the_page_address_logs_the_user_in) {
    server.answer("/api/user/info", {.body = user_reply(7, "Ann", "wechat", 2)});
    driver->answer("dlg/LoginDlg.xml", [&](toolkit::WindowImplBase&) {
        fake_page& page = *engine.pages.back();
        EXPECT_EQ(page.loads,
                  (std::vector<std::string>{"about:blank", server.url("site/user/wx_login_new")}));
        EXPECT_EQ(page.user_agent, std::string(CWkeWebkitUI::kUserAgent));
        page.navigate(server.url("site/login/callback?code=AB12&state=x"));
        EXPECT_TRUE(wait_for([&] { return !handler.users.empty(); })) << "no login result";
    });
    CWechatLoginDlg dialog(parent.get(), &handler);
    ASSERT_EQ(handler.users.size(), 1u);
    EXPECT_EQ(handler.users[0].nickname, "Ann");
    EXPECT_EQ(handler.users[0].login_type_no, 2);
    EXPECT_EQ(current_user_info().token, "tok-123");
    const auto requests = server.requests_to("/api/user/info");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/user/info?type=wechat&code=AB12");
    EXPECT_TRUE(driver->stuck().empty());
}

TEST_F(login_test, a_refused_wechat_code_loads_the_sign_in_page_again) {
    server.answer("/api/user/info", {.body = R"({"success":false})"});
    driver->answer("dlg/LoginDlg.xml", [&](toolkit::WindowImplBase& dialog) {
        fake_page& page = *engine.pages.back();
        // No "&" after the code: all of the rest is the code.
        page.navigate(server.url("site/login/callback?code=ZZ9"));
        EXPECT_TRUE(wait_for([&] { return page.loads.size() == 3; }))
            << "sign-in page not reloaded";
        EXPECT_EQ(page.loads.back(), server.url("site/user/wx_login_new"));
        driver->click(dialog, "closeBtn");
    });
    CWechatLoginDlg dialog(parent.get(), &handler);
    EXPECT_TRUE(handler.users.empty());
    ASSERT_EQ(server.requests_to("/api/user/info").size(), 1u);
    EXPECT_EQ(server.requests_to("/api/user/info")[0].param("code"), "ZZ9");
}

TEST_F(login_test, qq_takes_the_code_only_from_an_address_with_one_equals_sign) {
    server.answer("/api/user/info", {.body = user_reply(8, "Bo", "qq", 1)});
    driver->answer("dlg/QQLoginDlg.xml", [&](toolkit::WindowImplBase&) {
        fake_page& page = *engine.pages.back();
        ASSERT_EQ(page.loads.size(), 2u);
        EXPECT_EQ(page.loads[1], server.url("qq/oauth2.0/authorize") +
                                     "?response_type=code&client_id=101935291&redirect_uri=" +
                                     server.url("site/login/callback") +
                                     "&scope=get_user_info,add_share,add_pic_t");
        // Windows the page opens show in the same view; script calls get an empty answer.
        EXPECT_EQ(page.events.page_create_view({}), &page);
        EXPECT_EQ(engine.js_to_native(page, "x", "y"), std::optional<std::string>(""));
        page.navigate(server.url("site/login/callback?code=XY&state=1"));
        page.navigate(server.url("site/login/callback?code=XY"));
        EXPECT_TRUE(wait_for([&] { return !handler.users.empty(); })) << "no login result";
    });
    CQQLoginDlg dialog(parent.get(), &handler);
    const auto requests = server.requests_to("/api/user/info");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/user/info?type=qq&code=XY");
    ASSERT_EQ(handler.users.size(), 1u);
    EXPECT_EQ(handler.users[0].login_type, "qq");
}

TEST_F(login_test, each_dialog_closes_before_it_asks_for_another_way) {
    struct way {
        std::string skin, button;
    };
    timer_thread timers;
    for (const auto& w :
         {way{"dlg/LoginDlg.xml", "qqBtn"}, way{"dlg/LoginDlg.xml", "phoneBtn"},
          way{"dlg/QQLoginDlg.xml", "backBtn"}, way{"dlg/PhoneLoginDlg.xml", "wechatBtn"},
          way{"dlg/PhoneLoginDlg.xml", "qqBtn"}}) {
        handler.switches.clear();
        driver->answer_click(w.skin, w.button);
        if (w.skin == "dlg/LoginDlg.xml") {
            CWechatLoginDlg dialog(parent.get(), &handler);
        } else if (w.skin == "dlg/QQLoginDlg.xml") {
            CQQLoginDlg dialog(parent.get(), &handler);
        } else {
            CPhoneLoginDlg dialog(parent.get(), &handler, timers.context());
        }
        EXPECT_EQ(handler.switches, std::vector<std::string>{w.button}) << w.skin;
        EXPECT_EQ(driver->find_window(w.skin), nullptr) << w.skin;
    }
}

TEST_F(login_test, the_dialogs_mark_the_way_used_last) {
    struct row {
        int last;
        std::vector<std::string> wechat, phone;
    };
    const row rows[] = {
        {0, {}, {}},
        {1, {"prevQQLa"}, {"prevQQLa"}},
        {2, {"prevWXLa"}, {"prevWXLa"}},
        {3, {"prevPHLa"}, {}}, // the phone dialog has no marker of its own
    };
    timer_thread timers;
    for (const auto& r : rows) {
        s_login_config config;
        config.last_login_type = r.last;
        set_current_login_config(config);
        std::vector<std::string> wechat, phone;
        driver->answer("dlg/LoginDlg.xml", [&](toolkit::WindowImplBase& dialog) {
            wechat = visible_markers(dialog);
            driver->click(dialog, "closeBtn");
        });
        driver->answer("dlg/PhoneLoginDlg.xml", [&](toolkit::WindowImplBase& dialog) {
            phone = visible_markers(dialog);
            driver->click(dialog, "closeBtn");
        });
        { CWechatLoginDlg dialog(parent.get(), &handler); }
        { CPhoneLoginDlg dialog(parent.get(), &handler, timers.context()); }
        EXPECT_EQ(wechat, r.wechat) << r.last;
        EXPECT_EQ(phone, r.phone) << r.last;
    }
}

TEST_F(login_test, phone_numbers_other_than_eleven_digits_from_1_are_refused_unsent) {
    timer_thread timers;
    // (The box takes at most 11 digits, so a longer number cannot be typed.)
    for (const std::string number : {"1380013800", "23800138000"}) {
        std::string error;
        bool ok_shown = true;
        driver->answer("dlg/PhoneLoginDlg.xml", [&](toolkit::WindowImplBase& dialog) {
            driver->type(control(dialog, "phoneEdt"), number);
            ok_shown = control(dialog, "ok")->IsVisible();
            for (const char* button : {"getCaptchaBtn", "loginBtn"}) {
                control(dialog, "errorLa")->SetText("");
                driver->click(dialog, button);
                error = utf8(control(dialog, "errorLa")->GetText());
                EXPECT_EQ(error, "请输入正确的手机号码") << number << " " << button;
                EXPECT_TRUE(control(dialog, "errorH")->IsVisible());
            }
            driver->click(dialog, "closeBtn");
        });
        CPhoneLoginDlg dialog(parent.get(), &handler, timers.context());
        EXPECT_FALSE(ok_shown) << number;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(login_test, phone_login_counts_the_code_button_down_and_logs_in) {
    server.answer("/api/sms/sendcode", {.body = R"({"success":true})"});
    server.answer_sequence("/api/user/info", {{.body = R"({"success":false})"},
                                              {.body = user_reply(9, "Cy", "phone", 3)}});
    timer_thread timers;
    std::vector<std::string> texts;
    driver->answer("dlg/PhoneLoginDlg.xml", [&](toolkit::WindowImplBase& dialog) {
        auto* button = control(dialog, "getCaptchaBtn");
        driver->type(control(dialog, "phoneEdt"), "13800138000");
        EXPECT_TRUE(control(dialog, "ok")->IsVisible());
        driver->click(button);
        EXPECT_TRUE(wait_for([&] { return !button->IsEnabled(); })) << "button not disabled";
        // The first tick comes at once, from the timer service's thread.
        EXPECT_TRUE(wait_for([&] { return button->GetText().rfind("<c ", 0) == 0; }))
            << "countdown did not start";
        texts.push_back(utf8(button->GetText()));
        EXPECT_TRUE(wait_for(
            [&] {
                if (texts.back() != utf8(button->GetText()))
                    texts.push_back(utf8(button->GetText()));
                return button->IsEnabled();
            },
            std::chrono::seconds(10)))
            << "countdown did not end";
        driver->type(control(dialog, "captchaEdt"), "12345");
        driver->click(dialog, "loginBtn");
        EXPECT_TRUE(wait_for([&] { return control(dialog, "errorH")->IsVisible(); }));
        EXPECT_EQ(utf8(control(dialog, "errorLa")->GetText()), "验证码有误");
        driver->click(dialog, "loginBtn");
        EXPECT_TRUE(wait_for([&] { return !handler.users.empty(); })) << "no login result";
    });
    CPhoneLoginDlg dialog(parent.get(), &handler, timers.context(), std::chrono::milliseconds(20));
    // The texts as the test saw them (a busy machine may let two ticks pass between two looks):
    // 60S first, then fewer seconds each time, and the button's own text at the end.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "<c #148AFF>60S</c><c #000000>后重新发送</c>");
    EXPECT_EQ(texts.back(), "获取验证码");
    int previous = 61;
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        const int seconds = std::atoi(texts[i].c_str() + std::string("<c #148AFF>").size());
        EXPECT_LT(seconds, previous) << texts[i];
        EXPECT_GE(seconds, 2) << texts[i]; // the tick that would show 1S gives the button back
        previous = seconds;
    }
    EXPECT_EQ(dialog.countdown(), 0); // 60 ticks: the button came back 59 s after the request
    ASSERT_EQ(server.requests_to("/api/sms/sendcode").size(), 1u);
    EXPECT_EQ(server.requests_to("/api/sms/sendcode")[0].target,
              "/api/sms/sendcode?phone=13800138000");
    const auto logins = server.requests_to("/api/user/info");
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].target, "/api/user/info?type=phone&code=12345&phone=13800138000");
    ASSERT_EQ(handler.users.size(), 1u);
    EXPECT_EQ(handler.users[0].login_type, "phone");
}

TEST_F(login_test, a_refused_sms_request_says_so_and_keeps_the_button) {
    server.answer("/api/sms/sendcode", {.body = R"({"success":false})"});
    timer_thread timers;
    driver->answer("dlg/PhoneLoginDlg.xml", [&](toolkit::WindowImplBase& dialog) {
        driver->type(control(dialog, "phoneEdt"), "13800138000");
        driver->click(dialog, "getCaptchaBtn");
        EXPECT_TRUE(wait_for([&] { return control(dialog, "errorH")->IsVisible(); }));
        EXPECT_EQ(utf8(control(dialog, "errorLa")->GetText()), "获取验证码失败");
        EXPECT_TRUE(control(dialog, "getCaptchaBtn")->IsEnabled());
        driver->click(dialog, "closeBtn");
    });
    CPhoneLoginDlg dialog(parent.get(), &handler, timers.context());
    EXPECT_TRUE(handler.users.empty());
}

TEST_F(login_test, user_panel_shows_the_user_copies_the_id_and_logs_out) {
    s_user_info user;
    user.id = 4242;
    user.nickname = "abcdefghijklmnopqrst"; // 20 letters: 17 and "..."
    user.login_type = "qq";
    user.token = "t";
    std::vector<int> events;
    CUserInfoWindow panel(user, [&](int event) { events.push_back(event); });
    ASSERT_TRUE(panel.show_at(*parent, {100, 100}));
    driver->pump();
    EXPECT_EQ(panel.GetWindowClassName(), "UserInfoWnd");
    auto* id = control(panel, "userIdBtn");
    EXPECT_EQ(utf8(id->GetText()), "QQ账号：abcdefghijklmnopq...(ID:4242)");
    EXPECT_EQ(utf8(id->GetToolTip()), "点击复制ID");
    driver->click(id);
    EXPECT_EQ(driver->clipboard(), "4242");
    driver->hover(panel, "userIdBtn");
    driver->hover(panel, "loginOutBtn"); // still inside the panel: no second "entered"
    driver->leave(panel);
    driver->click(panel, "loginOutBtn");
    EXPECT_EQ(events, (std::vector<int>{0, 1, 2}));
}

TEST(login_texts, user_panel_labels_and_names) {
    struct row {
        std::string type, nickname, text;
    };
    const row rows[] = {
        {"wechat", "Ann", "微信账号：Ann(ID:5)"},
        {"phone", "", "手机：(ID:5)"},
        {"mail", "Ann", "Ann(ID:5)"},
        {"qq", "abcdefghijklmnopq", "QQ账号：abcdefghijklmnopq(ID:5)"}, // 17 bytes: whole
    };
    for (const auto& r : rows) {
        s_user_info user;
        user.id = 5;
        user.login_type = r.type;
        user.nickname = r.nickname;
        EXPECT_EQ(utf8(cloud::user_panel_text(user)), r.text);
    }
}

TEST(login_texts, codes_in_sign_in_addresses) {
    EXPECT_EQ(cloud::wechat_code("http://s/login/callback?code=AB12&state=x"), "AB12");
    EXPECT_EQ(cloud::wechat_code("http://s/login/callback?code=AB12"), "AB12");
    EXPECT_EQ(cloud::wechat_code("http://s/login/callback?code=A&b=1&c=2"), "A&b=1");
    EXPECT_EQ(cloud::wechat_code("http://s/login/callback?state=x"), "");
    EXPECT_EQ(cloud::wechat_code("http://s/login/callback?code="), "");
    EXPECT_EQ(cloud::qq_code("http://s/login/callback?code=XY"), "XY");
    EXPECT_EQ(cloud::qq_code("http://s/login/callback?code==XY"), "XY");
    EXPECT_EQ(cloud::qq_code("http://s/login/callback?code=XY&state=1"), "");
    EXPECT_EQ(cloud::qq_code("http://s/login/callback?state=XY"), "");
    for (const char* valid : {"13800138000", "19999999999"})
        EXPECT_TRUE(cloud::is_phone_valid(valid)) << valid;
    for (const char* invalid : {"1380013800", "23800138000", "138001380001", "1380013800a", ""})
        EXPECT_FALSE(cloud::is_phone_valid(invalid)) << invalid;
}

} // namespace
} // namespace login_testing

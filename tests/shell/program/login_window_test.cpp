// Logging in through the real window: the WeChat dialog shows the web site's sign-in page (a local
// page that redirects with a code), the code goes to "user/info", the name and avatar appear in
// the user area, the user panel names the user, and its log-out gives the login button back.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/program/program_installation.h"
#include "support/http_server.h"

namespace {

using strings = std::vector<std::string>;

// A 1 x 1 PNG picture for the avatar.
const std::string kAvatar("\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00"
                          "\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1F\x15\xC4\x89\x00\x00\x00"
                          "\x0D\x49\x44\x41\x54\x78\xDA\x63\x64\x60\xF8\x5F\x0F\x00\x02\x87\x01\x80"
                          "\xEB\x47\xBA\x92\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82",
                          67);

TEST(login_window, wechat_login_shows_the_user_and_log_out_takes_it_back) {
    test_support::http_server server;
    server.answer("/api/stats/run", {.body = R"({"success":true})"});
    server.answer("/api/user/refresh_status", {.body = R"({"success":false})"});
    // The web site's WeChat page: a sign-in that at once goes on to the callback with a code.
    server.answer("/site/user/wx_login_new",
                  {.status = 302,
                   .content_type = "text/html",
                   .headers = {{"Location", server.url("site/login/callback?code=AB12&state=x")}}});
    server.answer("/site/login/callback",
                  {.body = "<html><body>ok</body></html>", .content_type = "text/html"});
    server.answer(
        "/api/user/info",
        {.body = R"({"success":true,"data":{"id":7,"nickname":"Ann","headimg":")" +
                 server.url("img/avatar.png") +
                 R"(","login_type":"wechat","login_type_no":2,"position":"","token":"tok-7"}})"});
    server.answer("/img/avatar.png", {.body = kAvatar, .content_type = "image/png"});
    program_test::program_installation install(server, program_test::service_kind::fake);
    const strings steps = {
        "wait 20 visible loginBtn",
        "click loginBtn",
        "wait 30 hidden loginBtn",
        "visible headerInfoH",
        "wait 10 image iconBtn headerimg.jpg",
        "hover iconBtn",
        "wait 10 window UserInfoWindow.xml",
        "text userIdBtn 微信账号：Ann(ID:7)",
        "click loginOutBtn",
        "wait 10 visible loginBtn",
        "hidden headerInfoH",
        "click closeBtn",
        "click okBtn",
    };
    ASSERT_EQ(install.run(steps, std::chrono::seconds(120)), 0)
        << "failed: " << ::testing::PrintToString(install.failed_steps());
    EXPECT_TRUE(install.failed_steps().empty()) << ::testing::PrintToString(install.transcript());
    const auto logins = server.requests_to("/api/user/info");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].target, "/api/user/info?type=wechat&code=AB12");
    EXPECT_EQ(server.requests_to("/img/avatar.png").size(), 1u);
    // Logged out: the user record file is gone; the last way used is remembered.
    const auto tokens = install.home() / ".config/kalpora/tokeninfo";
    EXPECT_FALSE(std::filesystem::exists(tokens / "tessal.dat"));
    EXPECT_TRUE(std::filesystem::exists(tokens / "loginconfig.dat"));
    // The debug log names the request and never the token.
    const std::string log = install.debug_log();
    EXPECT_NE(log.find("[CWechatLoginDlg::OnWkeURLChanged]request:"), std::string::npos);
    EXPECT_EQ(log.find("tok-7"), std::string::npos);
}

// The other ways through the real window: the WeChat dialog switches to QQ, whose sign-in page
// redirects with a code; the next WeChat dialog marks QQ as the way used last and switches to the
// phone dialog, which logs in with the number and the SMS code.
TEST(login_window, switching_to_qq_and_to_the_phone_logs_in_each_way) {
    test_support::http_server server;
    server.answer("/api/stats/run", {.body = R"({"success":true})"});
    server.answer("/api/user/refresh_status", {.body = R"({"success":false})"});
    server.answer("/site/user/wx_login_new",
                  {.body = "<html><body>wechat</body></html>", .content_type = "text/html"});
    server.answer("/qq/oauth2.0/authorize",
                  {.status = 302,
                   .content_type = "text/html",
                   .headers = {{"Location", server.url("site/login/callback?code=XY")}}});
    server.answer("/site/login/callback",
                  {.body = "<html><body>ok</body></html>", .content_type = "text/html"});
    server.answer("/api/sms/sendcode", {.body = R"({"success":true})"});
    server.answer_with("/api/user/info", [](const test_support::recorded_request& request) {
        const bool qq = request.param("type") == "qq";
        return test_support::canned_reply{
            .body = std::string(R"({"success":true,"data":{"id":)") + (qq ? "8" : "9") +
                    R"(,"nickname":")" + (qq ? "Bo" : "Cy") + R"(","headimg":"","login_type":")" +
                    request.param("type") + R"(","login_type_no":)" + (qq ? "1" : "3") +
                    R"(,"position":"","token":"tok"}})"};
    });
    program_test::program_installation install(
        server, program_test::service_kind::fake,
        {"qq_client_id=101935291", "qq_authorize_url=" + server.url("qq/oauth2.0/authorize")});
    const strings steps = {
        "wait 20 visible loginBtn",
        "click loginBtn",
        "wait 10 window dlg/LoginDlg.xml",
        "click qqBtn",
        "wait 30 hidden loginBtn",
        "hover iconBtn",
        "wait 10 window UserInfoWindow.xml",
        "text userIdBtn QQ账号：Bo(ID:8)",
        "click loginOutBtn",
        "wait 10 visible loginBtn",
        "click loginBtn",
        "wait 10 visible prevQQLa",
        "hidden prevWXLa",
        "click phoneBtn",
        "wait 10 window dlg/PhoneLoginDlg.xml",
        "visible prevQQLa",
        "type phoneEdt 13800138000",
        "click getCaptchaBtn",
        "type captchaEdt 12345",
        "click loginBtn",
        "wait 30 hidden loginBtn",
        "click closeBtn",
        "click okBtn",
    };
    ASSERT_EQ(install.run(steps, std::chrono::seconds(120)), 0)
        << "failed: " << ::testing::PrintToString(install.failed_steps());
    const auto logins = server.requests_to("/api/user/info");
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].target, "/api/user/info?type=qq&code=XY");
    EXPECT_EQ(logins[1].target, "/api/user/info?type=phone&code=12345&phone=13800138000");
    ASSERT_EQ(server.requests_to("/api/sms/sendcode").size(), 1u);
    // The QQ page was asked for with this installation's client id and the site's callback.
    const auto sign_in = server.requests_to("/qq/oauth2.0/authorize");
    ASSERT_FALSE(sign_in.empty());
    EXPECT_EQ(sign_in[0].param("client_id"), "101935291");
    EXPECT_EQ(sign_in[0].param("redirect_uri"), server.url("site/login/callback"));
}

} // namespace

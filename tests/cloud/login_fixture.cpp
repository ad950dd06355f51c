/*
 * Sets up and tears down the login tests. SetUp runs the cloud fixture, points the sign-in page at
 * the recording server, clears the login configuration, then creates the driver, the skin archive
 * and a shown parent window; TearDown undoes these in reverse order. The helpers build a user
 * reply, find controls, pump the driver and convert text between UTF-8 and GBK.
 */
#include "login_fixture.h"

#include "foundation/install_settings.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"

namespace login_testing {

std::string user_reply(int id, const std::string& nickname, const std::string& login_type,
                       int login_type_no, const std::string& token) {
    // Values are spliced in as they are, so callers pass text without quotes or backslashes;
    // user_reply(7, "ann", "x", 2) gives
    // {"success":true,"data":{"id":7,"nickname":"ann",...,"token":"tok-123"}}.
    return R"({"success":true,"data":{"id":)" + std::to_string(id) + R"(,"nickname":")" + nickname +
           R"(","headimg":"","login_type":")" + login_type + R"(","login_type_no":)" +
           std::to_string(login_type_no) + R"(,"position":"","token":")" + token + R"("}})";
}

void login_test::SetUp() {
    // The base fixture runs first, since the sign-in URL below is taken from its server.
    cloud_test::SetUp();
    auto settings = foundation::install_settings();
    settings.qq_client_id = "101935291";
    settings.qq_authorize_url = server.url("qq/oauth2.0/authorize");
    foundation::replace_install_settings(settings);
    // Cleared here and again in TearDown, so no login configuration carries from one test into the
    // next.
    set_current_login_config({});
    driver = std::make_unique<toolkit::headless_driver>();
    toolkit::CPaintManagerUI::SetResourcePath("");
    toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
    parent = std::make_unique<parent_window>();
    // A fatal failure here stops SetUp before the window is shown, and gtest then skips the test
    // body.
    ASSERT_TRUE(parent->Create(nullptr, "parent"));
    parent->ShowWindow(true);
}

void login_test::TearDown() {
    // The parent window goes before the driver that pumps its messages, and both go before the
    // base fixture's teardown.
    parent.reset();
    driver.reset();
    set_current_login_config({});
    cloud_test::TearDown();
}

toolkit::CControlUI* login_test::control(toolkit::WindowImplBase& dialog, const std::string& name) {
    return toolkit::headless_driver::find(dialog, name);
}

bool login_test::wait_for(const std::function<bool()>& condition,
                          std::chrono::milliseconds deadline) {
    return driver->pump_until(condition, deadline);
}

std::string gbk(const std::string& text) {
    return utility::utf8_to_gbk(text);
}

std::string utf8(const std::string& text) {
    return utility::gbk_to_utf8(text);
}

} // namespace login_testing

#pragma once
// The login dialogs on the headless driver with the program's packed skin and a fake web engine,
// the API server and the sign-in pages played by the recording server on 127.0.0.1, and a window
// handler that records what the dialogs report.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "cloud_fixture.h"
#include "shell/login_event_handler.h"
#include "toolkit/headless_driver.h"
#include "toolkit/window_impl_base.h"
#include "web_view_fake_engine.h"

namespace login_testing {

struct recording_handler : CLoginEventHandler {
    void on_login_result(bool success, const s_user_info& user) override {
        EXPECT_TRUE(success);
        users.push_back(user);
    }
    void on_switch_login(toolkit::WindowImplBase* dialog, const std::string& button) override {
        EXPECT_NE(dialog, nullptr);
        switches.push_back(button);
    }
    std::vector<s_user_info> users;
    std::vector<std::string> switches;
};

// The owner of the dialogs.
class parent_window : public toolkit::WindowImplBase {
public:
    std::string GetWindowClassName() const override { return "ParentWindow"; }
    std::string GetSkinFile() override { return "dlg/hintDlg.xml"; }
};

// A timer service as the main window lends one: a context run on its own thread.
class timer_thread {
public:
    timer_thread() : guard_(context_.get_executor()), thread_([this] { context_.run(); }) {}
    ~timer_thread() {
        guard_.reset();
        context_.stop();
        thread_.join();
    }
    boost::asio::io_context& context() { return context_; }

private:
    boost::asio::io_context context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
    std::thread thread_;
};

// A user-record reply of "user/info" (UTF-8).
std::string user_reply(int id, const std::string& nickname, const std::string& login_type,
                       int login_type_no, const std::string& token = "tok-123");

class login_test : public cloud_testing::cloud_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The control named `name` of the dialog (nullptr when missing).
    static toolkit::CControlUI* control(toolkit::WindowImplBase& dialog, const std::string& name);
    // Pumps the loop until the condition holds; false after the deadline.
    bool wait_for(const std::function<bool()>& condition,
                  std::chrono::milliseconds deadline = std::chrono::seconds(5));

    std::unique_ptr<toolkit::headless_driver> driver;
    web_view_testing::fake_engine engine;
    recording_handler handler;
    std::unique_ptr<parent_window> parent;
};

std::string gbk(const std::string& utf8);
std::string utf8(const std::string& gbk);

} // namespace login_testing

// The web view control with its real engine: navigations and address changes reach the listener,
// a refused connection shows the error page whose jsToNative("refresh") loads the page again, and
// a page can call the program through jsToNative only.

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>
#include <memory>

#include <gtest/gtest.h>

#include "cloud/web_view.h"
#include "support/http_server.h"
#include "toolkit/container.h"
#include "toolkit/paint_manager.h"
#include "toolkit/qt/qt_backend.h"
#include "toolkit/qt_web/qt_page.h"
#include "toolkit/qt_web/qt_web.h"
#include "toolkit/skin_archive.h"
#include "toolkit/ui_loop.h"
#include "toolkit/window_impl_base.h"

namespace {

class screen_environment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        screen_ = std::make_unique<toolkit::qt::screen>(argc_, argv_);
        toolkit::CPaintManagerUI::SetResourcePath("");
        toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
        toolkit::qt_web::install_web_engine();
        init_web_engine();
    }
    void TearDown() override {
        toolkit::CPaintManagerUI::SetResourceArchive(nullptr);
        screen_.reset();
        toolkit::ui_loop::instance().reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "web_view_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<toolkit::qt::screen> screen_;
};

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new screen_environment);

struct recording_listener : IWkeCallback {
    bool OnWkeNavigation(CWkeWebkitUI*, int, const std::string& url) override {
        navigations.push_back(url);
        return true;
    }
    void OnWkeURLChanged(CWkeWebkitUI*, const std::string& url) override { urls.push_back(url); }
    void OnWkeTitleChanged(CWkeWebkitUI*, const std::string& title) override { title_ = title; }
    void OnWkeLoadingFinish(CWkeWebkitUI*, const std::string& url, int result,
                            const std::string&) override {
        finished.push_back(url + " " + std::to_string(result));
    }
    cloud::WebPage* OnWkeCreateView(CWkeWebkitUI* view, const cloud::NewViewRequest&) override {
        ++new_views;
        return same_view ? view->web_view() : nullptr;
    }
    std::optional<std::string> OnWkeJsToNative(CWkeWebkitUI*, const std::string& first,
                                               const std::string& second, void*) override {
        calls.push_back(first + "|" + second);
        return "answer:" + first;
    }
    int count(const std::vector<std::string>& list, const std::string& item) const {
        return static_cast<int>(std::count(list.begin(), list.end(), item));
    }
    std::vector<std::string> navigations, urls, finished, calls;
    std::string title_;
    bool same_view = false;
    int new_views = 0;
};

class host_window : public toolkit::WindowImplBase {
public:
    std::string GetWindowClassName() const override { return "HostWindow"; }
    std::string GetSkinFile() override { return "dlg/QQLoginDlg.xml"; }
};

class web_view_engine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create(nullptr, "host"));
        auto* box =
            dynamic_cast<toolkit::CContainerUI*>(window.GetPaintManager().FindControl("QQloginWB"));
        ASSERT_NE(box, nullptr);
        view = static_cast<CWkeWebkitUI*>(box->Add(std::make_unique<CWkeWebkitUI>()));
        ASSERT_NE(view->web_view(), nullptr) << "no engine page";
        view->set_listener(&listener);
        window.ShowWindow(true);
        page = dynamic_cast<toolkit::qt_web::qt_page*>(view->web_view())->page();
    }
    void TearDown() override {
        window.Close();
        QTest::qWait(50);
    }

    bool wait_for(const std::function<bool()>& condition, int ms = 15000) {
        return QTest::qWaitFor(condition, ms);
    }
    // Runs a script in the page (results arrive through the listener).
    void run_script(const char* script) { page->runJavaScript(QString::fromUtf8(script)); }

    test_support::http_server server;
    host_window window;
    recording_listener listener;
    CWkeWebkitUI* view = nullptr;
    QWebEnginePage* page = nullptr;
};

TEST_F(web_view_engine, navigations_and_address_changes_reach_the_listener) {
    server.answer("/first", {.body = "<html><head><title>First</title></head><body>"
                                     "<script>setTimeout(function(){location.href='/"
                                     "second?code=AB12&state=x';},50)</script>"
                                     "</body></html>",
                             .content_type = "text/html"});
    server.answer("/second", {.body = "<html><body>ok</body></html>", .content_type = "text/html"});
    ASSERT_TRUE(view->load_url(server.url("first")));
    ASSERT_TRUE(wait_for([&] {
        return listener.count(listener.urls, server.url("second?code=AB12&state=x")) == 1;
    })) << "address change not seen";
    EXPECT_EQ(listener.count(listener.navigations, server.url("first")), 1);
    EXPECT_EQ(listener.count(listener.navigations, server.url("second?code=AB12&state=x")), 1);
    EXPECT_EQ(listener.count(listener.finished, server.url("first") + " 0"), 1);
    EXPECT_EQ(view->last_page_url(), server.url("second?code=AB12&state=x"));
    EXPECT_EQ(server.requests_to("/first").at(0).header("User-Agent"),
              std::string(CWkeWebkitUI::kUserAgent));
}

TEST_F(web_view_engine, a_refused_connection_shows_the_error_page_and_its_refresh_loads_it_again) {
    test_support::http_server closed;
    const std::string gone = closed.url("gone");
    closed.stop();
    ASSERT_TRUE(view->load_url(gone));
    ASSERT_TRUE(wait_for([&] {
        return listener.count(listener.urls, view->error_page_url()) == 1;
    })) << "error page not shown";
    EXPECT_EQ(listener.count(listener.finished, gone + " 1"), 1);
    EXPECT_EQ(view->last_page_url(), gone);
    // The page's own button: jsToNative("refresh", "") through the web channel.
    ASSERT_TRUE(wait_for(
        [&] { return listener.count(listener.finished, view->error_page_url() + " 0") == 1; }));
    run_script("document.getElementById('retryBtn').click()");
    ASSERT_TRUE(wait_for([&] { return listener.count(listener.navigations, gone) == 2; }))
        << "the failed page was not loaded again";
    EXPECT_TRUE(wait_for([&] {
        return listener.count(listener.finished, view->error_page_url() + " 0") == 2;
    })) << "the error page was not shown again";
    EXPECT_TRUE(listener.calls.empty()); // "refresh" is the control's own
}

TEST_F(web_view_engine, a_page_reaches_the_program_through_js_to_native_only) {
    server.answer("/page", {.body = "<html><head><title>p</title></head><body>p</body></html>",
                            .content_type = "text/html"});
    server.answer("/after", {.body = "<html><body>a</body></html>", .content_type = "text/html"});
    ASSERT_TRUE(view->load_url(server.url("page")));
    ASSERT_TRUE(wait_for(
        [&] { return listener.count(listener.finished, server.url("page") + " 0") == 1; }));
    // Wrong calls answer undefined and reach nobody.
    run_script(R"JS(
        jsToNative('one').then(function (a) {
          return jsToNative(1, 2).then(function (b) {
            return jsToNative('ask', '你好').then(function (c) {
              document.title = String(a) + '/' + String(b) + '/' + c; }); }); });
    )JS");
    ASSERT_TRUE(wait_for([&] { return listener.title_.find('/') != std::string::npos; }));
    EXPECT_EQ(listener.title_, "undefined/undefined/answer:ask");
    EXPECT_EQ(listener.calls, std::vector<std::string>{"ask|\xC4\xE3\xBA\xC3"});
    // Addresses other than web pages are refused; the next web page still loads.
    run_script("location.href = 'file:///etc/passwd';");
    run_script("setTimeout(function () { location.href = '/after'; }, 300);");
    ASSERT_TRUE(wait_for([&] { return listener.count(listener.urls, server.url("after")) == 1; }));
    EXPECT_EQ(listener.count(listener.urls, "file:///etc/passwd"), 0);
    EXPECT_EQ(listener.count(listener.navigations, "file:///etc/passwd"), 0);
}

TEST_F(web_view_engine, a_window_the_page_opens_shows_in_the_view_the_listener_names) {
    server.answer("/page", {.body = "<html><body>p</body></html>", .content_type = "text/html"});
    server.answer("/popup", {.body = "<html><body>q</body></html>", .content_type = "text/html"});
    ASSERT_TRUE(view->load_url(server.url("page")));
    ASSERT_TRUE(wait_for(
        [&] { return listener.count(listener.finished, server.url("page") + " 0") == 1; }));
    listener.same_view = true;
    run_script("window.open('/popup', '_blank');");
    ASSERT_TRUE(wait_for([&] { return listener.count(listener.urls, server.url("popup")) == 1; }))
        << "the new window's page did not show in the same view";
    EXPECT_EQ(listener.new_views, 1);
}

} // namespace

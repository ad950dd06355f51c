// The web view control's own rules on a fake engine: which addresses load, the last page, the
// error page and its retry, and the relays to the listener.

#include <gtest/gtest.h>

#include "cloud/web_view.h"
#include "foundation/folders.h"
#include "web_view_fake_engine.h"

namespace {

using web_view_testing::fake_engine;
using web_view_testing::fake_page;

// Records every callback the control relays so tests can check what arrived and in what order;
// `allow` is the navigation answer, `answer` is what a script call gets back, and the control must
// pass a null context to script calls.
struct recording_listener : IWkeCallback {
    bool OnWkeNavigation(CWkeWebkitUI*, int, const std::string& url) override {
        navigations.push_back(url);
        return allow;
    }
    void OnWkeURLChanged(CWkeWebkitUI*, const std::string& url) override { urls.push_back(url); }
    void OnWkeTitleChanged(CWkeWebkitUI*, const std::string& title) override {
        titles.push_back(title);
    }
    void OnWkeLoadingFinish(CWkeWebkitUI*, const std::string& url, int result,
                            const std::string&) override {
        // The result is recorded as its integer value, so a failed load shows up as the address
        // followed by " 1".
        finished.push_back(url + " " + std::to_string(result));
    }
    std::optional<std::string> OnWkeJsToNative(CWkeWebkitUI*, const std::string& first,
                                               const std::string& second, void* context) override {
        calls.push_back(first + "|" + second);
        EXPECT_EQ(context, nullptr);
        return answer;
    }
    bool allow = true;
    std::optional<std::string> answer;
    std::vector<std::string> navigations, urls, titles, finished, calls;
};

class web_view_test : public ::testing::Test {
protected:
    // The engine is started before the control is built, and the control's page is taken as the
    // newest page the fake engine made. The listener is attached last, so it hears nothing from
    // construction.
    web_view_test() {
        init_web_engine();
        view = std::make_unique<CWkeWebkitUI>();
        page = engine.pages.back();
        view->set_listener(&listener);
    }
    // Declared before `view`, so members are destroyed in reverse order: the control goes before
    // the fake engine and the listener it points to.
    fake_engine engine;
    recording_listener listener;
    std::unique_ptr<CWkeWebkitUI> view;
    fake_page* page = nullptr;
};

TEST_F(web_view_test, loads_web_addresses_only) {
    struct address {
        std::string url;
        bool loads;
    };
    // Only http, https (in any case), about:blank and the control's own error page load; the error
    // page counts even though it is a file address while other file addresses do not.
    const address cases[] = {
        {"http://127.0.0.1:8080/x", true},
        {"HTTPS://example.com/", true},
        {"about:blank", true},
        {view->error_page_url(), true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://example.com/", false},
        {"", false},
        {"about:config", false},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, so the load count checked below covers this case alone.
        page->loads.clear();
        EXPECT_EQ(view->load(c.url), c.loads) << c.url;
        EXPECT_EQ(page->loads.size(), c.loads ? 1u : 0u) << c.url;
        // A page's own navigation to it is held to the same rule, before the listener hears.
        listener.navigations.clear();
        // Simulates the page itself navigating; a refused address must be stopped by the control,
        // so the listener's list stays empty.
        page->navigate(c.url);
        EXPECT_EQ(listener.navigations.size(), c.loads ? 1u : 0u) << c.url;
    }
}

TEST_F(web_view_test, load_url_keeps_the_address_and_relays_reach_the_listener) {
    EXPECT_TRUE(view->load_url("http://127.0.0.1/sign-in"));
    EXPECT_EQ(view->url(), "http://127.0.0.1/sign-in");
    // A navigation started by the page reaches the listener as a URL change carrying the new
    // address.
    page->navigate("http://127.0.0.1/sign-in?code=1");
    EXPECT_EQ(listener.urls, std::vector<std::string>{"http://127.0.0.1/sign-in?code=1"});
    page->events.page_title_changed("登录");
    // The listener receives the title in a different byte encoding from the text the page
    // reported.
    ASSERT_EQ(listener.titles.size(), 1u);
    EXPECT_EQ(listener.titles[0], "\xB5\xC7\xC2\xBC"); // GBK
    // Construction plus a load has started the engine exactly once.
    EXPECT_EQ(engine.starts, 1);
}

TEST_F(web_view_test, a_failed_page_shows_the_error_page_and_refresh_retries_it) {
    // The failure is reported after a navigation, so the failed address is what the control keeps
    // as the page to retry.
    page->navigate("http://127.0.0.1:1/gone");
    page->events.page_loading_finished("http://127.0.0.1:1/gone", cloud::LoadingResult::failed,
                                       "refused");
    ASSERT_FALSE(page->loads.empty());
    EXPECT_EQ(page->loads.back(), view->error_page_url());
    EXPECT_EQ(listener.finished.back(), "http://127.0.0.1:1/gone 1");
    // Going to the error page does not change the page to retry.
    page->navigate(view->error_page_url());
    EXPECT_EQ(view->last_page_url(), "http://127.0.0.1:1/gone");
    // "refresh" is answered by the control itself with no value and reloads the kept address
    // instead of the error page.
    EXPECT_EQ(CWkeWebkitUI::js_to_native(*page, "refresh", ""), std::nullopt);
    EXPECT_EQ(page->loads.back(), "http://127.0.0.1:1/gone");
    EXPECT_TRUE(listener.calls.empty()); // "refresh" is the control's own
}

TEST_F(web_view_test, an_error_page_that_fails_itself_is_not_loaded_again) {
    // Without this rule a missing error page would fail, load itself again, and fail again; a
    // canceled load does not bring up the error page either.
    page->events.page_loading_finished(view->error_page_url(), cloud::LoadingResult::failed,
                                       "missing");
    EXPECT_TRUE(page->loads.empty());
    page->events.page_loading_finished("http://x/", cloud::LoadingResult::canceled, "");
    EXPECT_TRUE(page->loads.empty());
}

TEST_F(web_view_test, script_calls_go_to_the_listener_of_the_calling_page_only) {
    listener.answer = "\xC4\xE3\xBA\xC3"; // GBK "你好"
    // The argument reaches the listener re-encoded, and the listener's answer is converted back
    // before it returns to the page.
    EXPECT_EQ(CWkeWebkitUI::js_to_native(*page, "ask", "你"), std::optional<std::string>("你好"));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"ask|\xC4\xE3"});
    const std::string long_text(20000, 'a');
    listener.answer.reset();
    EXPECT_EQ(CWkeWebkitUI::js_to_native(*page, long_text, ""), std::nullopt);
    // The call is recorded as first + "|" + second with an empty second, so its size is the cut
    // first text plus one.
    EXPECT_EQ(listener.calls.back().size(), CWkeWebkitUI::kMaxScriptText + 1);
    // A page whose control is gone reaches nothing.
    fake_page* gone = page;
    // The page survives in the fake engine, but with its control gone even the control's own
    // "refresh" returns no value.
    view.reset();
    EXPECT_EQ(CWkeWebkitUI::js_to_native(*gone, "refresh", ""), std::nullopt);
}

TEST_F(web_view_test, a_listener_with_the_default_navigation_answer_blocks_navigations) {
    // The base listener's navigation answer is no, so every link is refused; with no listener at
    // all the control lets navigations through.
    IWkeCallback defaults;
    view->set_listener(&defaults);
    EXPECT_FALSE(page->events.page_navigation(cloud::NavigationKind::link_click, "http://a/"));
    view->set_listener(nullptr);
    EXPECT_TRUE(page->events.page_navigation(cloud::NavigationKind::link_click, "http://a/"));
}

TEST(web_view, error_page_address_of_a_program_folder) {
    EXPECT_EQ(cloud::error_page_url("/opt/kalpora/"), "file:///opt/kalpora/error.html");
    EXPECT_EQ(cloud::error_page_url("/home/u/My Apps/"), "file:///home/u/My%20Apps/error.html");
    EXPECT_EQ(cloud::error_page_url("/\xB3\xCC\xD0\xF2/"), // GBK "程序"
              "file:///%E7%A8%8B%E5%BA%8F/error.html");
}

TEST(web_view, cut_gbk_keeps_whole_characters) {
    // A limit of 3 would end halfway through the two-byte character after "ab", so the whole
    // character is dropped; a limit of 4 keeps it, and a limit past the length returns the text
    // unchanged.
    EXPECT_EQ(cloud::cut_gbk("ab\xC4\xE3", 3), "ab");
    EXPECT_EQ(cloud::cut_gbk("ab\xC4\xE3", 4), "ab\xC4\xE3");
    EXPECT_EQ(cloud::cut_gbk("abc", 10), "abc");
}

TEST(web_view, without_an_engine_the_control_loads_nothing) {
    // No fake engine exists in this test, so the control has no web view, yet loading an allowed
    // address still reports success.
    CWkeWebkitUI view;
    EXPECT_EQ(view.web_view(), nullptr);
    EXPECT_TRUE(view.load_url("http://127.0.0.1/"));
}

} // namespace

#pragma once
// A web engine for tests of the web view control and the login dialogs without a screen: pages
// record what they are asked to load, and the test plays the engine's part by firing their
// events (a navigation, an address change, a finished load, a script call).

#include <memory>
#include <string>
#include <vector>

#include "cloud/web_engine.h"

namespace web_view_testing {

class fake_page : public cloud::WebPage {
public:
    explicit fake_page(cloud::WebPageEvents& sink) : events(sink) {}
    void load(const std::string& url) override { loads.push_back(url); }
    void set_user_agent(const std::string& agent) override { user_agent = agent; }
    void set_name(const std::string& utf8_name) override { name = utf8_name; }

    // The engine's part: a main-frame navigation that the control allows goes on to the address.
    void navigate(const std::string& url) {
        if (events.page_navigation(cloud::NavigationKind::link_click, url))
            events.page_url_changed(url);
    }

    cloud::WebPageEvents& events;
    std::vector<std::string> loads;
    std::string user_agent;
    std::string name;
};

class fake_engine : public cloud::WebEngine {
public:
    fake_engine() { cloud::set_web_engine(this); }
    ~fake_engine() override { cloud::set_web_engine(nullptr); }

    void start(cloud::JsToNativeHandler handler) override {
        ++starts;
        js_to_native = handler;
    }
    std::unique_ptr<cloud::WebPage> create_page(cloud::WebPageEvents& events) override {
        auto page = std::make_unique<fake_page>(events);
        pages.push_back(page.get());
        return page;
    }

    // Pages made so far (pointers dangle once their control is gone).
    std::vector<fake_page*> pages;
    int starts = 0;
    cloud::JsToNativeHandler js_to_native = nullptr;
};

} // namespace web_view_testing

#pragma once
// The seam between the web view control (cloud/web_view.h) and the engine that renders its pages.
// The program's engine is Qt WebEngine (src/toolkit/qt_web/), which installs itself with
// set_web_engine; tests install a fake. Nothing here names the engine: texts cross in UTF-8.
//
// Threads: user-interface thread only. The engine calls a page's events on that thread, never
// from inside load() or set_user_agent().
// Ownership: the engine outlives every page it made; a page belongs to the control that asked for
// it and is destroyed by it; the events object outlives its page.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cloud {

// How a navigation started (the listener's numbers, see IWkeCallback::OnWkeNavigation).
enum class NavigationKind : int {
    link_click = 0,
    form_submit = 1,
    back_forward = 2,
    reload = 3,
    form_resubmit = 4,
    other = 5,
};

// How a page load ended.
enum class LoadingResult : int { succeeded = 0, failed = 1, canceled = 2 };

class WebPage;

// A page asks for a new window (a link with a target, window.open). The address is empty when the
// engine does not know it yet.
struct NewViewRequest {
    NavigationKind kind = NavigationKind::other;
    std::string url;
};

// The document of the main frame is ready.
struct DocumentReadyInfo {
    std::string url;
};

// What a page tells its control. Only navigations of the main frame are reported; the engine
// itself refuses what WebPage::load refuses in frames too.
class WebPageEvents {
public:
    virtual ~WebPageEvents() = default;
    virtual void page_title_changed(const std::string& utf8_title) = 0;
    virtual void page_url_changed(const std::string& url) = 0;
    // True lets the navigation go on.
    virtual bool page_navigation(NavigationKind kind, const std::string& url) = 0;
    // The page that should show the new window, or null for none.
    virtual WebPage* page_create_view(const NewViewRequest& request) = 0;
    virtual void page_document_ready(const DocumentReadyInfo& info) = 0;
    virtual void page_loading_finished(const std::string& url, LoadingResult result,
                                       const std::string& utf8_reason) = 0;
};

// One engine view.
class WebPage {
public:
    virtual ~WebPage() = default;
    // Starts loading the address (the control has already checked it).
    virtual void load(const std::string& url) = 0;
    virtual void set_user_agent(const std::string& user_agent) = 0;
    virtual void set_name(const std::string& utf8_name) = 0;
};

// The page's script called jsToNative(first, second) with two strings (UTF-8); the answer goes
// back to the page as a string, nothing as undefined.
using JsToNativeHandler = std::optional<std::string> (*)(WebPage& caller, const std::string& first,
                                                         const std::string& second);

class WebEngine {
public:
    virtual ~WebEngine() = default;
    // Starts the engine once; later calls do nothing. `js_to_native` is the one function a page
    // can call in the program.
    virtual void start(JsToNativeHandler js_to_native) = 0;
    // A new page reporting to `events`.
    virtual std::unique_ptr<WebPage> create_page(WebPageEvents& events) = 0;
};

// The engine in use, null when none is installed (then web views show nothing). Not owned.
WebEngine* web_engine();
void set_web_engine(WebEngine* engine);

// Finds the engine the first time one is needed (the program loads it from its folder then, so a
// run that shows no web page never loads it); asked by init_web_engine while no engine is
// installed. Returns null when there is none.
using WebEngineLoader = std::function<WebEngine*()>;
void set_web_engine_loader(WebEngineLoader loader);
// The installed engine, else the loader's (installed when it gives one), else null.
WebEngine* load_web_engine();

} // namespace cloud

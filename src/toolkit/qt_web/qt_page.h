#pragma once
// One web view's page on Qt WebEngine (internal to the web view backend): a QWebEnginePage in its
// own private profile, with the jsToNative binding published on a web channel, reporting to the
// control's events. Navigations of frames are held to http, https and about: addresses here; the
// main frame's go to the control, which decides.
//
// Threads: user-interface thread. Ownership: the page owns its Qt objects and deletes the page
// before its profile; a view widget showing it does not own it.

#include <QPointer>
#include <QWebEnginePage>
#include <memory>

#include "cloud/web_engine.h"

class QWebChannel;
class QWebEngineProfile;
class QWebEngineLoadingInfo;

namespace toolkit::qt_web {

class script_bridge;

class qt_page : public cloud::WebPage {
public:
    qt_page(cloud::WebPageEvents& events, cloud::JsToNativeHandler js_to_native);
    ~qt_page() override;

    void load(const std::string& url) override;
    void set_user_agent(const std::string& user_agent) override;
    void set_name(const std::string& utf8_name) override;

    QWebEnginePage* page() const { return page_; }
    cloud::WebPageEvents& events() { return events_; }

private:
    void on_loading_changed(const QWebEngineLoadingInfo& info);

    cloud::WebPageEvents& events_;
    QWebEngineProfile* profile_ = nullptr; // owned, deleted after page_
    QWebEnginePage* page_ = nullptr;       // owned
    QWebChannel* channel_ = nullptr;       // owned
    script_bridge* bridge_ = nullptr;      // owned
};

} // namespace toolkit::qt_web

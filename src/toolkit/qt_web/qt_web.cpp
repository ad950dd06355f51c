#include "toolkit/qt_web/qt_web.h"

#include <QWebEngineView>
#include <unistd.h>

#include "cloud/web_view.h"
#include "toolkit/qt/widget_factory.h"
#include "toolkit/qt_web/qt_page.h"

namespace toolkit::qt_web {
namespace {

class qt_engine : public cloud::WebEngine {
public:
    void start(cloud::JsToNativeHandler js_to_native) override {
        js_to_native_ = js_to_native;
        if (started_)
            return;
        started_ = true;
        // Chromium refuses to start its sandbox as root (CI runs as root); anyone else keeps it.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    std::unique_ptr<cloud::WebPage> create_page(cloud::WebPageEvents& events) override {
        if (!started_)
            return nullptr; // the engine starts for a dialog that asks for it, never by surprise
        return std::make_unique<qt_page>(events, js_to_native_);
    }

private:
    bool started_ = false;
    cloud::JsToNativeHandler js_to_native_ = nullptr;
};

// The view widget of a web view control: shows the control's page, does not own it.
QWidget* make_view(CControlUI& control, QWidget* parent) {
    auto* web = dynamic_cast<CWkeWebkitUI*>(&control);
    auto* page = web ? dynamic_cast<qt_page*>(web->web_view()) : nullptr;
    if (!page)
        return nullptr; // no page: the backend shows a plain box
    auto* view = new QWebEngineView(parent);
    view->setPage(page->page());
    return view;
}

} // namespace

void install_web_engine() {
    static qt_engine engine;
    cloud::set_web_engine(&engine);
    qt::register_widget_factory("WkeWebkitUI", make_view);
}

} // namespace toolkit::qt_web

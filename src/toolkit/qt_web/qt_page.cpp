#include "toolkit/qt_web/qt_page.h"

#include <QFile>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "toolkit/qt_web/script_bridge.h"

namespace toolkit::qt_web {
namespace {

// Chromium's "the navigation was cut off" (another load took its place, or it was refused).
constexpr int kAborted = -3;

std::string text_of(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded).toStdString();
}

cloud::NavigationKind kind_of(QWebEnginePage::NavigationType type) {
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return cloud::NavigationKind::link_click;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return cloud::NavigationKind::form_submit;
    case QWebEnginePage::NavigationTypeBackForward:
        return cloud::NavigationKind::back_forward;
    case QWebEnginePage::NavigationTypeReload:
        return cloud::NavigationKind::reload;
    default:
        return cloud::NavigationKind::other;
    }
}

// What a frame may show: web pages and the browser's own blank documents.
bool frame_may_load(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "about";
}

// The script every page gets first: Qt's WebChannel client and the one global function.
QString binding_script() {
    QFile client(":/qtwebchannel/qwebchannel.js");
    QString source;
    if (client.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(client.readAll());
    source += QStringLiteral(R"JS(
(function () {
    'use strict';
    var bridge = null;
    function connect() {
        if (!bridge)
            bridge = new Promise(function (resolve) {
                new QWebChannel(qt.webChannelTransport, function (channel) {
                    resolve(channel.objects.kalpora);
                });
            });
        return bridge;
    }
    window.jsToNative = function () {
        var args = Array.prototype.slice.call(arguments);
        return connect().then(function (target) {
            return new Promise(function (resolve) {
                target.jsToNative(args, function (answer) {
                    resolve(answer === null ? undefined : answer);
                });
            });
        });
    };
})();
)JS");
    return source;
}

class guarded_page : public QWebEnginePage {
public:
    guarded_page(QWebEngineProfile* profile, qt_page& owner)
        : QWebEnginePage(profile), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type,
                                 bool is_main_frame) override {
        if (!is_main_frame)
            return frame_may_load(url);
        return owner_.events().page_navigation(kind_of(type), text_of(url));
    }

    QWebEnginePage* createWindow(WebWindowType /*type*/) override {
        cloud::WebPage* target = owner_.events().page_create_view({});
        auto* page = dynamic_cast<qt_page*>(target);
        return page ? page->page() : nullptr;
    }

private:
    qt_page& owner_;
};

} // namespace

qt_page::qt_page(cloud::WebPageEvents& events, cloud::JsToNativeHandler js_to_native)
    : events_(events) {
    profile_ = new QWebEngineProfile(); // no storage name: private, nothing written to disk
    page_ = new guarded_page(profile_, *this);
    page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    page_->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);

    bridge_ = new script_bridge(
        [this, js_to_native](const std::string& first, const std::string& second) {
            return js_to_native ? js_to_native(*this, first, second) : std::nullopt;
        });
    channel_ = new QWebChannel();
    channel_->registerObject(QStringLiteral("kalpora"), bridge_);
    page_->setWebChannel(channel_);
    QWebEngineScript binding;
    binding.setName(QStringLiteral("kalpora-jsToNative"));
    binding.setSourceCode(binding_script());
    binding.setInjectionPoint(QWebEngineScript::DocumentCreation);
    binding.setWorldId(QWebEngineScript::MainWorld);
    binding.setRunsOnSubFrames(false);
    page_->scripts().insert(binding);

    QObject::connect(page_, &QWebEnginePage::titleChanged, page_, [this](const QString& title) {
        events_.page_title_changed(title.toStdString());
    });
    QObject::connect(page_, &QWebEnginePage::urlChanged, page_,
                     [this](const QUrl& url) { events_.page_url_changed(text_of(url)); });
    QObject::connect(page_, &QWebEnginePage::loadingChanged, page_,
                     [this](const QWebEngineLoadingInfo& info) { on_loading_changed(info); });
}

qt_page::~qt_page() {
    // Nothing reaches the control from a page that is going.
    QObject::disconnect(page_, nullptr, nullptr, nullptr);
    page_->setWebChannel(nullptr);
    delete page_;
    delete channel_;
    delete bridge_;
    delete profile_;
}

void qt_page::on_loading_changed(const QWebEngineLoadingInfo& info) {
    const std::string url = text_of(info.url());
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        events_.page_document_ready({url});
        events_.page_loading_finished(url, cloud::LoadingResult::succeeded, {});
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        events_.page_loading_finished(url,
                                      info.errorCode() == kAborted ? cloud::LoadingResult::canceled
                                                                   : cloud::LoadingResult::failed,
                                      info.errorString().toStdString());
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        events_.page_loading_finished(url, cloud::LoadingResult::canceled,
                                      info.errorString().toStdString());
        break;
    default:
        break;
    }
}

void qt_page::load(const std::string& url) {
    page_->load(QUrl::fromEncoded(QByteArray::fromStdString(url)));
}

void qt_page::set_user_agent(const std::string& user_agent) {
    profile_->setHttpUserAgent(QString::fromStdString(user_agent));
}

void qt_page::set_name(const std::string& utf8_name) {
    page_->setObjectName(QString::fromStdString(utf8_name));
}

} // namespace toolkit::qt_web

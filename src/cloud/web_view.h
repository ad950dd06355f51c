#pragma once
// CWkeWebkitUI: a web page inside a window of the toolkit, the control the WeChat and QQ login
// dialogs show their sign-in pages in. The control owns one engine page (cloud/web_engine.h) and
// relays the page's notifications to one listener (IWkeCallback). The screen shows the page
// itself: the engine takes the keyboard, the pointer and the painting, so the control keeps only
// the behaviour around it: which addresses load, the last page for a retry, and the local error
// page shown when a page fails to load, whose script can ask for the last page again with
// jsToNative("refresh", "").
//
// Addresses: only http and https addresses are loaded, besides "about:blank" and the control's
// own error page (file:// + the program folder + "error.html"); anything else is refused, in
// load() and in navigations alike.
//
// Threads: user-interface thread only (toolkit events, engine notifications and script calls
// alike). Ownership: the listener is not owned and must outlive the control or be replaced first.

#include <optional>
#include <string>
#include <string_view>

#include "cloud/web_engine.h"
#include "toolkit/control.h"

class CWkeWebkitUI;

// The listener of a web view. Texts are GBK; addresses as the page has them (ASCII, percent-
// encoded). Every operation has a default; note that a listener that keeps the default of
// OnWkeNavigation blocks every navigation.
class IWkeCallback {
public:
    virtual ~IWkeCallback() = default;
    virtual void OnWkeTitleChanged(CWkeWebkitUI* /*web_view*/, const std::string& /*title*/) {}
    virtual void OnWkeURLChanged(CWkeWebkitUI* /*web_view*/, const std::string& /*url*/) {}
    // Never raised by the control.
    virtual void OnWkeTextNotice(CWkeWebkitUI* /*web_view*/, const std::string& /*text*/) {}
    // True lets the navigation go on.
    virtual bool OnWkeNavigation(CWkeWebkitUI* /*web_view*/, int /*navigation_type*/,
                                 const std::string& /*url*/) {
        return false;
    }
    // The page that shows a window the page opens, or null: the window is not opened.
    virtual cloud::WebPage* OnWkeCreateView(CWkeWebkitUI* /*web_view*/,
                                            const cloud::NewViewRequest& /*request*/) {
        return nullptr;
    }
    virtual void OnWkeDocumentReady(CWkeWebkitUI* /*web_view*/,
                                    const cloud::DocumentReadyInfo& /*info*/) {}
    // result: cloud::LoadingResult as int (0 succeeded, 1 failed, 2 canceled).
    virtual void OnWkeLoadingFinish(CWkeWebkitUI* /*web_view*/, const std::string& /*url*/,
                                    int /*result*/, const std::string& /*reason*/) {}
    // The page called jsToNative(first, second); the answer goes back to the page as a string,
    // nullopt as undefined.
    virtual std::optional<std::string> OnWkeJsToNative(CWkeWebkitUI* /*web_view*/,
                                                       const std::string& /*first*/,
                                                       const std::string& /*second*/,
                                                       void* /*context*/) {
        return std::nullopt;
    }
};

class CWkeWebkitUI : public toolkit::CControlUI, private cloud::WebPageEvents {
public:
    // The user agent every web view sends.
    static constexpr std::string_view kUserAgent =
        "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/52.0.2228.0 Safari/537.36";
    // Longest text a script call passes on (bytes; longer texts are cut at a whole character).
    static constexpr std::size_t kMaxScriptText = 16383;

    // Makes the engine page (none when no engine is installed: the control then loads nothing).
    CWkeWebkitUI();
    ~CWkeWebkitUI() override;

    std::string GetClass() const override { return "WkeWebkitUI"; }
    // The control itself for "WkeWebkit", else null.
    CWkeWebkitUI* GetInterface(std::string_view name) {
        return name == "WkeWebkit" ? this : nullptr;
    }
    void DoInit() override;

    // Loads the address; false (and nothing loads) for an address the control refuses.
    bool load(const std::string& url);
    // Keeps the address as the one asked for last (url()), then loads it.
    bool load_url(const std::string& url);
    void set_listener(IWkeCallback* listener) { listener_ = listener; }
    cloud::WebPage* web_view() const { return page_.get(); }

    // The address given to load_url last.
    const std::string& url() const { return url_; }
    // The target of the newest navigation that was not to the error page.
    const std::string& last_page_url() const { return last_page_url_; }
    const std::string& error_page_url() const { return error_page_url_; }

    // Whether the control loads the address: http and https (any case), "about:blank", its own
    // error page.
    bool may_load(std::string_view url) const;

    // The binding of jsToNative: finds the control of the calling page ("refresh" loads its last
    // page; anything else goes to its listener). Nothing when no control has that page.
    static std::optional<std::string> js_to_native(cloud::WebPage& caller,
                                                   const std::string& utf8_first,
                                                   const std::string& utf8_second);

private:
    void page_title_changed(const std::string& utf8_title) override;
    void page_url_changed(const std::string& url) override;
    bool page_navigation(cloud::NavigationKind kind, const std::string& url) override;
    cloud::WebPage* page_create_view(const cloud::NewViewRequest& request) override;
    void page_document_ready(const cloud::DocumentReadyInfo& info) override;
    void page_loading_finished(const std::string& url, cloud::LoadingResult result,
                               const std::string& utf8_reason) override;

    std::unique_ptr<cloud::WebPage> page_;
    std::string url_;
    std::string last_page_url_;
    std::string error_page_url_;
    void* context_ = nullptr; // handed to OnWkeJsToNative; always null
    IWkeCallback* listener_ = nullptr;
};

// Starts the web engine for a dialog that will host a web view (the engine is loaded and started
// once per process, on the first call: cloud::load_web_engine) and binds jsToNative.
// finalize_web_engine is its counterpart in the dialog's destructor: the engine cannot start twice
// in one process, so it stays up and only the pages of closed dialogs go away. User-interface
// thread.
void init_web_engine();
void finalize_web_engine();

namespace cloud {

// The address of the error page in a program folder (GBK, ending with "/"): "file://" followed
// by the folder, percent-encoded where an address needs it, and "error.html".
std::string error_page_url(std::string_view program_dir);

// The first `max_bytes` bytes of a GBK text, cut before a character that would not fit whole.
std::string cut_gbk(std::string_view gbk, std::size_t max_bytes);

} // namespace cloud

#include "cloud/web_view.h"

#include <algorithm>
#include <exception>
#include <map>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "toolkit/edit.h"

namespace {

// The control of every live page, for the script binding (user-interface thread only).
std::map<const cloud::WebPage*, CWkeWebkitUI*>& view_map() {
    static std::map<const cloud::WebPage*, CWkeWebkitUI*> views;
    return views;
}

// ASCII only: the process locale must not change what an address is.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

bool is_error_page(std::string_view url) {
    return url.find("error.html") != std::string_view::npos;
}

} // namespace

CWkeWebkitUI::CWkeWebkitUI() : error_page_url_(cloud::error_page_url(utility::program_dir())) {
    if (auto* engine = cloud::web_engine()) {
        page_ = engine->create_page(*this);
        if (page_)
            view_map()[page_.get()] = this;
    }
}

CWkeWebkitUI::~CWkeWebkitUI() {
    if (page_)
        view_map().erase(page_.get());
    page_.reset(); // the engine page goes before the control
}

void CWkeWebkitUI::DoInit() {
    if (!page_)
        return;
    page_->set_user_agent(std::string(kUserAgent));
    page_->set_name(utility::gbk_to_utf8(GetName()));
}

bool CWkeWebkitUI::may_load(std::string_view url) const {
    return starts_with_nocase(url, "http://") || starts_with_nocase(url, "https://") ||
           url == "about:blank" || url == error_page_url_;
}

bool CWkeWebkitUI::load(const std::string& url) {
    if (!may_load(url)) {
        log_error("[CWkeWebkitUI::load]refused:%s", url.c_str());
        return false;
    }
    if (page_)
        page_->load(url);
    return true;
}

bool CWkeWebkitUI::load_url(const std::string& url) {
    url_ = url;
    return load(url_);
}

void CWkeWebkitUI::page_title_changed(const std::string& utf8_title) {
    if (listener_)
        listener_->OnWkeTitleChanged(this, utility::utf8_to_gbk(utf8_title));
}

void CWkeWebkitUI::page_url_changed(const std::string& url) {
    if (listener_)
        listener_->OnWkeURLChanged(this, url);
}

bool CWkeWebkitUI::page_navigation(cloud::NavigationKind kind, const std::string& url) {
    if (!may_load(url))
        return false;
    if (!is_error_page(url))
        last_page_url_ = url;
    if (!listener_)
        return true;
    return listener_->OnWkeNavigation(this, static_cast<int>(kind), url);
}

cloud::WebPage* CWkeWebkitUI::page_create_view(const cloud::NewViewRequest& request) {
    return listener_ ? listener_->OnWkeCreateView(this, request) : nullptr;
}

void CWkeWebkitUI::page_document_ready(const cloud::DocumentReadyInfo& info) {
    if (listener_)
        listener_->OnWkeDocumentReady(this, info);
}

void CWkeWebkitUI::page_loading_finished(const std::string& url, cloud::LoadingResult result,
                                         const std::string& utf8_reason) {
    // The error page failing itself (a missing file) must not load it again and again.
    if (result == cloud::LoadingResult::failed && !is_error_page(url))
        load(error_page_url_);
    if (listener_)
        listener_->OnWkeLoadingFinish(this, url, static_cast<int>(result),
                                      utility::utf8_to_gbk(utf8_reason));
}

std::optional<std::string> CWkeWebkitUI::js_to_native(cloud::WebPage& caller,
                                                      const std::string& utf8_first,
                                                      const std::string& utf8_second) {
    try {
        auto found = view_map().find(&caller);
        if (found == view_map().end())
            return std::nullopt;
        CWkeWebkitUI& control = *found->second;
        const std::string first = cloud::cut_gbk(utility::utf8_to_gbk(utf8_first), kMaxScriptText);
        const std::string second =
            cloud::cut_gbk(utility::utf8_to_gbk(utf8_second), kMaxScriptText);
        if (first == "refresh") {
            control.load(control.last_page_url_);
            return std::nullopt;
        }
        if (!control.listener_)
            return std::nullopt;
        auto answer = control.listener_->OnWkeJsToNative(&control, first, second, control.context_);
        if (!answer)
            return std::nullopt;
        return utility::gbk_to_utf8(*answer);
    } catch (const std::exception& e) {
        log_error("[CWkeWebkitUI::js_to_native]%s", e.what());
        return std::nullopt;
    }
}

void init_web_engine() {
    try {
        if (auto* engine = cloud::load_web_engine())
            engine->start(&CWkeWebkitUI::js_to_native);
    } catch (const std::exception& e) {
        log_error("[init_web_engine]%s", e.what());
    }
}

void finalize_web_engine() {
    // The engine cannot be started again once stopped; it stays up until the program ends.
}

namespace cloud {

std::string error_page_url(std::string_view program_dir) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string path = utility::gbk_to_utf8(program_dir) + "error.html";
    std::string url = "file://";
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (ascii_alnum(ch) || std::string_view("/-._~").find(ch) != std::string_view::npos) {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0x0f];
        }
    }
    return url;
}

std::string cut_gbk(std::string_view gbk, std::size_t max_bytes) {
    std::size_t end = 0;
    while (end < gbk.size()) {
        const std::size_t next = end + toolkit::gbk_char_length(gbk, end);
        if (next > max_bytes)
            break;
        end = next;
    }
    return std::string(gbk.substr(0, end));
}

} // namespace cloud

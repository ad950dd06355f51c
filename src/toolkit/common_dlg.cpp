#include "toolkit/common_dlg.h"

#include <exception>
#include <functional>
#include <thread>

#include "foundation/log.h"
#include "toolkit/ui_loop.h"

namespace toolkit {

CCommonDlg::CCommonDlg(WindowImplBase* parent, std::string skin_file, handler_type handler)
    : handler_(std::move(handler)), skin_file_(std::move(skin_file)) {
    try {
        result_ = ui_loop::instance().invoke([&] {
            if (parent && parent->IsMinimized())
                return 0;
            if (!Create(parent, skin_file_))
                return 0;
            CenterWindow();
            return ShowModal();
        });
    } catch (const std::exception& e) {
        log_error("[CCommonDlg::CCommonDlg]%s", e.what());
    }
    auto thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    log_debug("[CCommonDlg::CCommonDlg]threadid=%d", static_cast<int>(thread & 0x7FFFFFFF));
}

void CCommonDlg::Notify(TNotifyUI& msg) {
    if (!handler_)
        return;
    try {
        handler_(*this, msg);
    } catch (const std::exception& e) {
        log_error("[CCommonDlg::Notify][name=%s,type=%s]%s",
                  msg.sender ? msg.sender->GetName().c_str() : "", msg.type.c_str(), e.what());
    } catch (...) {
        log_error("[CCommonDlg::Notify][type=%s]unknown exception", msg.type.c_str());
    }
}

} // namespace toolkit

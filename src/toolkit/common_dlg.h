#pragma once
// CCommonDlg: a modal dialog built from a layout file, whose notifications all go to one handler
// supplied by the caller; the handler closes the dialog with a result code.
//
// The constructor shows the dialog and returns when it has closed. It may be called on any
// thread: the dialog always runs on the user-interface thread while the calling thread waits.
// When the parent is minimised the dialog is not shown and the result is 0; so it is when the
// layout cannot be built or the user-interface loop is gone. Exceptions from the handler are
// caught and logged.

#include <functional>
#include <string>

#include "toolkit/window_impl_base.h"

namespace toolkit {

class CCommonDlg : public WindowImplBase {
public:
    using handler_type = std::function<void(CCommonDlg& dialog, TNotifyUI& msg)>;

    CCommonDlg(WindowImplBase* parent, std::string skin_file, handler_type handler);

    int get_result() const { return result_; }

    std::string GetWindowClassName() const override { return "CCommonDlg"; }
    std::string GetSkinFile() override { return skin_file_; }
    void Notify(TNotifyUI& msg) override;

private:
    handler_type handler_;
    std::string skin_file_;
    int result_ = 0;
};

} // namespace toolkit

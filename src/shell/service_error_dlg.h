#pragma once
// The dialog shown when the conversion service did not become ready in time: a common dialog of
// "dlg/ExceptionDlg.xml" whose "contactBtn" and "closeBtn" close it with the user's choice.

#include "service_link/service_error_dialog.h"

class CServiceErrorDlg final : public IServiceErrorDialog {
public:
    // Shows the dialog modally without an owner; may be called on any thread (the dialog runs on
    // the user-interface thread while the caller waits). Never throws: a dialog that cannot be
    // shown counts as closed.
    service_error_choice show() override;
};

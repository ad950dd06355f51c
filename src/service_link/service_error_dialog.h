#pragma once
// The dialog shown when the conversion service did not become ready: a common dialog of the
// layout "dlg/ExceptionDlg.xml" (350 by 200, title "温馨提示", notice in "msgLa", buttons
// "contactBtn" and "closeBtn"). The window toolkit implements IServiceErrorDialog; the service
// controller decides what the choice does.

#include <optional>
#include <string_view>

inline constexpr const char* kServiceErrorLayout = "dlg/ExceptionDlg.xml";
inline constexpr const char* kServiceErrorMessageLabel = "msgLa";
inline constexpr const char* kServiceErrorContactButton = "contactBtn";
inline constexpr const char* kServiceErrorCloseButton = "closeBtn";

enum class service_error_choice {
    close,   // "closeBtn", or the window closed any other way
    contact, // "contactBtn": the support page is opened after the dialog has closed
};

class IServiceErrorDialog {
public:
    virtual ~IServiceErrorDialog() = default;
    // Shows the dialog modally, without an owner window, and returns once the user has closed
    // it. Called on the service start thread (not the user-interface thread); must not throw.
    virtual service_error_choice show() = 0;
};

// The dialog's click handling: the choice a click on the named control makes, nullopt for a
// control that does not close the dialog.
inline std::optional<service_error_choice> service_error_click(std::string_view control) {
    if (control == kServiceErrorContactButton) {
        return service_error_choice::contact;
    }
    if (control == kServiceErrorCloseButton) {
        return service_error_choice::close;
    }
    return std::nullopt;
}

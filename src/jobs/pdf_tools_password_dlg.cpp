#include "jobs/pdf_tools_password_dlg.h"

#include "foundation/text.h"
#include "toolkit/common_dlg.h"

namespace jobs {

PasswordAnswer ask_decrypt_password(toolkit::WindowImplBase* parent, const std::string& file_name) {
    PasswordAnswer answer;
    toolkit::CCommonDlg dialog(
        parent, "dlg/InputPwdDlg.xml", [&](toolkit::CCommonDlg& dlg, toolkit::TNotifyUI& msg) {
            auto& manager = dlg.GetPaintManager();
            if (msg.type == toolkit::notify_type::windowinit) {
                if (auto* name = manager.FindControl("nameLa"))
                    name->SetText(file_name);
                return;
            }
            if (msg.type != toolkit::notify_type::click || msg.sender == nullptr)
                return;
            const std::string& clicked = msg.sender->GetName();
            if (clicked == "confirmBtn") {
                if (auto* edit = manager.FindControl("passwordEdt"))
                    answer.password = utility::trim_spaces(edit->GetText());
                dlg.Close(1);
            } else if (clicked == "skipBtn" || clicked == "closeBtn") {
                dlg.Close(2);
            }
        });
    answer.result = dialog.get_result();
    if (answer.result != 1)
        answer.password.clear();
    return answer;
}

} // namespace jobs

#pragma once
// The password input dialog of a decrypt job whose password was wrong ("dlg/InputPwdDlg.xml",
// title "解除密码"): the file's name in "nameLa", the edit "passwordEdt", "confirmBtn" (close 1
// with the edit's text trimmed of blanks), "skipBtn" and "closeBtn" (close 2).
//
// Threads: any; the dialog runs modally on the user-interface thread while the caller waits
// (toolkit::CCommonDlg). A dialog that was not shown (the parent is minimised, no loop) answers 0.

#include <string>

namespace toolkit {
class WindowImplBase;
}

namespace jobs {

struct PasswordAnswer {
    int result = 0;       // 1 confirmed, 2 skipped or closed, 0 not shown
    std::string password; // GBK, trimmed; set when confirmed
};

PasswordAnswer ask_decrypt_password(toolkit::WindowImplBase* parent, const std::string& file_name);

} // namespace jobs

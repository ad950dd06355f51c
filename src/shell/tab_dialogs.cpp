#include "shell/tab_dialogs.h"

#include "shell/common_dialogs.h"
#include "shell/finished_dlg.h"
#include "shell/module_init_dlg.h"

namespace shell {

int WorkbenchTabDialogs::hint(const std::string& message) {
    return show_hint(&window_, message);
}

int WorkbenchTabDialogs::clear_list() {
    return show_clear_list(&window_);
}

int WorkbenchTabDialogs::encrypted_files(const std::vector<std::string>& paths) {
    return show_pwd_hint(&window_, manager_, paths);
}

int WorkbenchTabDialogs::ocr_page_over(const std::vector<std::string>& paths) {
    return show_ocr_page_over(&window_, manager_, paths);
}

int WorkbenchTabDialogs::finished(const std::string& output_dir, const std::string& output_path,
                                  bool output_is_folder) {
    return show_finished(&window_, s_finished_output{output_dir, output_path, output_is_folder});
}

void WorkbenchTabDialogs::module_init() {
    CModuleInitDlg wait(&window_);
}

} // namespace shell

#pragma once
// The conversion tabs' dialogs over the main window (the jobs layer asks through jobs::TabDialogs).
// Threads: as jobs::TabDialogs.

#include "jobs/tab_dialogs.h"
#include "toolkit/paint_manager.h"
#include "toolkit/window_impl_base.h"

namespace shell {

class WorkbenchTabDialogs final : public jobs::TabDialogs {
public:
    WorkbenchTabDialogs(toolkit::WindowImplBase& window, toolkit::CPaintManagerUI& manager)
        : window_(window), manager_(manager) {}

    int hint(const std::string& message) override;
    int clear_list() override;
    int encrypted_files(const std::vector<std::string>& paths) override;
    int ocr_page_over(const std::vector<std::string>& paths) override;
    int finished(const std::string& output_dir, const std::string& output_path,
                 bool output_is_folder) override;
    void module_init() override;

private:
    toolkit::WindowImplBase& window_;
    toolkit::CPaintManagerUI& manager_;
};

} // namespace shell

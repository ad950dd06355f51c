#pragma once
// The dialogs a conversion tab shows, as the tab asks for them. The workbench provides them
// (src/shell, the real dialogs over the main window); a test gives its own answers and records
// what was asked. Texts and paths are GBK.
//
// Threads: every call shows a modal dialog on the user-interface thread; a call from another
// thread waits there for the answer. Each returns the code the dialog closed with, or 0 when it
// was not shown (the main window is minimised): callers that wait for 1 then act as if the user
// declined.

#include <string>
#include <vector>

namespace jobs {

class TabDialogs {
public:
    virtual ~TabDialogs() = default;

    // The hint dialog with the message; 1.
    virtual int hint(const std::string& message) = 0;
    // The clear-list confirmation: 1 clear, 2 keep.
    virtual int clear_list() = 0;
    // Encrypted files: 1 skip them; 2 they went to the PDF tools page with its decrypt option.
    virtual int encrypted_files(const std::vector<std::string>& paths) = 0;
    // Documents over the recognition page limit: 1 skip; 2 they went to the PDF tools page with
    // its split option.
    virtual int ocr_page_over(const std::vector<std::string>& paths) = 0;
    // The conversion-finished dialog for a job's result; 1.
    virtual int finished(const std::string& output_dir, const std::string& output_path,
                         bool output_is_folder) = 0;
    // The wait dialog shown while the conversion service is not ready yet; returns when it closed.
    virtual void module_init() = 0;

    // The conversion-finished dialog for any job item with output_dir, output_path and
    // output_is_folder.
    template <typename Item>
    int finished_item(const Item& item) {
        return finished(item.output_dir, item.output_path,
                        static_cast<bool>(item.output_is_folder));
    }
};

} // namespace jobs

#pragma once
// Machinery every conversion tab needs, apart from any one tab:
//
// - ExportFolder: where the user saves outputs (the main window's export-folder choice), asked for
//   when a job starts. The workbench provides it over its window; tests give a fixed answer.
// - filter_by_extension: a drop or a file-dialog choice split into the files a tab takes and
//   whether any was refused, so that the tab shows its extension hint once per drop.
// - StartedJobs<Item>: the items started since the last batch ended, from which the
//   conversion-finished dialog takes the first that succeeded.
// - click_reaches: whether a click's sender is the control a user could actually reach at the
//   sender's top-left corner (a control lying under another one is not).
// - gbk: the UTF-8 texts of the tabs' sources in the program's GBK.
//
// Threads: ExportFolder is asked on the user-interface thread. StartedJobs may be used from any
// thread (its own mutex). The functions are pure, except click_reaches, which reads controls
// (user-interface thread).

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text.h"

namespace toolkit {
class CControlUI;
}

namespace jobs {

inline std::string gbk(std::string_view utf8) {
    return utility::utf8_to_gbk(utf8);
}

// The main window's export-folder choice.
struct s_export_choice {
    bool use_export_dir = false;
    std::string export_dir; // GBK, ending with "/"
};
using ExportFolder = std::function<s_export_choice()>;

// What a tab takes of a list of paths.
struct s_filtered_paths {
    std::vector<std::string> accepted; // in the given order
    bool refused_any = false;          // some path had another extension
};

// Keeps the paths whose extension (with its dot, e.g. ".pdf") is one of `extensions`, compared
// without regard to ASCII case.
s_filtered_paths filter_by_extension(const std::vector<std::string>& paths,
                                     const std::vector<std::string>& extensions);
bool has_extension(std::string_view path, std::string_view extension);

// The parts of a GBK path with "/" separators: folder with its trailing "/", name, stem.
struct s_path_parts {
    std::string dir;
    std::string file_name;
    std::string stem;
};
s_path_parts split_path(const std::string& path);

// Whether a file (not a folder) exists at the GBK path.
bool file_exists(const std::string& path);

// Whether the control found at the top-left corner of the sender's rectangle inside `page` is the
// sender itself. A sender without a rectangle yet (not laid out) counts as reached.
bool click_reaches(const toolkit::CControlUI* page, const toolkit::CControlUI* sender);

// The items started since the last batch ended.
template <typename Item>
class StartedJobs {
public:
    using item_ptr = std::shared_ptr<Item>;

    void add(const item_ptr& item) {
        const std::lock_guard lock(mutex_);
        items_.push_back(item);
    }
    void remove(const item_ptr& item) {
        const std::lock_guard lock(mutex_);
        std::erase(items_, item);
    }
    void clear() {
        const std::lock_guard lock(mutex_);
        items_.clear();
    }
    // The first item that succeeded, or null; the list is emptied either way.
    item_ptr take_first_succeeded() {
        const std::lock_guard lock(mutex_);
        item_ptr first;
        const auto found = std::find_if(items_.begin(), items_.end(),
                                        [](const item_ptr& item) { return item->succeeded; });
        if (found != items_.end()) {
            first = *found;
        }
        items_.clear();
        return first;
    }
    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;    // guards items_
    std::vector<item_ptr> items_; // in start order
};

} // namespace jobs

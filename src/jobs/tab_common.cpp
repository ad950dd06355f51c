#include "jobs/tab_common.h"

#include <filesystem>
#include <system_error>

#include "platform/encoding.h"
#include "toolkit/control.h"
#include "toolkit/paint_manager.h"

namespace jobs {

bool has_extension(std::string_view path, std::string_view extension) {
    if (path.size() < extension.size()) {
        return false;
    }
    const auto tail = path.substr(path.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), extension.end(),
                      [](char a, char b) {
                          auto lower = [](char c) {
                              return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                          };
                          return lower(a) == lower(b);
                      });
}

s_filtered_paths filter_by_extension(const std::vector<std::string>& paths,
                                     const std::vector<std::string>& extensions) {
    s_filtered_paths result;
    for (const auto& path : paths) {
        const bool wanted =
            std::any_of(extensions.begin(), extensions.end(),
                        [&path](const auto& ext) { return has_extension(path, ext); });
        if (wanted) {
            result.accepted.push_back(path);
        } else {
            result.refused_any = true;
        }
    }
    return result;
}

s_path_parts split_path(const std::string& path) {
    s_path_parts parts;
    const auto slash = path.rfind('/');
    parts.dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    parts.file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = parts.file_name.rfind('.');
    parts.stem =
        dot == std::string::npos || dot == 0 ? parts.file_name : parts.file_name.substr(0, dot);
    return parts;
}

bool file_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(platform::native_path(path), error);
}

bool click_reaches(const toolkit::CControlUI* page, const toolkit::CControlUI* sender) {
    if (page == nullptr || sender == nullptr) {
        return false;
    }
    const toolkit::rect& area = sender->GetPos();
    if (area.right <= area.left || area.bottom <= area.top) {
        return true;
    }
    return toolkit::CPaintManagerUI::FindSubControlByPoint(page, {area.left, area.top}) == sender;
}

} // namespace jobs

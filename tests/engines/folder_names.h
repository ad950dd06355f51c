#pragma once
// What a test left in a folder.

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace engines_test {

// The names of a folder's entries, sorted; none when the folder cannot be read.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace engines_test

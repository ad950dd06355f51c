#include "backends/partial_outputs.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "platform/encoding.h"

namespace backends {
namespace {

std::set<std::filesystem::path> folders_named_by(const std::vector<std::string>& arguments) {
    std::set<std::filesystem::path> folders;
    std::error_code error;
    for (const auto& argument : arguments) {
        const auto path = platform::native_path(argument);
        if (!path.is_absolute())
            continue;
        if (std::filesystem::is_directory(path, error))
            folders.insert(path);
        if (path.has_parent_path())
            folders.insert(path.parent_path());
    }
    return folders;
}

} // namespace

void remove_partial_outputs(const std::vector<std::string>& arguments, pid_t pid) {
    try {
        const std::string mark = ".part" + std::to_string(pid);
        std::error_code error;
        for (const auto& folder : folders_named_by(arguments)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                const std::string name = entry.path().filename().string();
                const auto at = name.rfind(mark);
                // "<name>.part<pid>" or "<name>.part<pid>.<n>", never a longer pid
                if (at != std::string::npos && at > 0 &&
                    (at + mark.size() == name.size() || name[at + mark.size()] == '.'))
                    std::filesystem::remove(entry.path(), error);
            }
        }
    } catch (const std::exception&) {
        // leftovers that cannot be listed stay
    }
}

} // namespace backends

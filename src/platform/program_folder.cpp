#include "platform/program_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool is_own_writable_folder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid()) {
        return false;
    }
    // AT_EACCESS: the effective ids decide, as they do for the writes that would follow; a
    // read-only mount answers EROFS even for the superuser.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool is_system_program_folder(const std::filesystem::path& folder) {
    const std::filesystem::path normal = folder.lexically_normal();
    auto part = normal.begin();
    if (part == normal.end() || *part != "/" || ++part == normal.end()) {
        return false;
    }
    return *part == "usr" || *part == "opt";
}

bool make_missing_folders(const std::filesystem::path& folder) {
    if (!folder.is_absolute()) {
        return false;
    }
    std::filesystem::path path;
    for (const auto& part : folder.lexically_normal()) {
        path /= part;
        if (part.empty() || part == "/") {
            continue;
        }
        if (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace platform

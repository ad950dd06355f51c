#include "platform/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// Expands a leading "$HOME" (or "${HOME}") as user-dirs.dirs writes it; other values must be
// absolute, as xdg-user-dirs requires.
std::optional<std::filesystem::path> expand_home(const std::string& value) {
    for (const std::string_view prefix : {"$HOME", "${HOME}"}) {
        if (value.rfind(prefix, 0) == 0) {
            const std::string rest = value.substr(prefix.size());
            if (!rest.empty() && rest.front() != '/') {
                continue;
            }
            return home_dir().string() + rest;
        }
    }
    if (!value.empty() && value.front() == '/') {
        return std::filesystem::path(value);
    }
    return std::nullopt;
}

// Undoes the shell quoting of a user-dirs.dirs value: "...", with \" \\ \$ \` escapes.
std::optional<std::string> unquote(std::string_view text) {
    if (text.size() < 2 || text.front() != '"') {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            return out;
        }
        if (c == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The value of XDG_<KEY>_DIR in the user-dirs.dirs file; the last assignment wins, as in a shell.
std::optional<std::string> read_user_dirs_file(const std::string& variable) {
    std::ifstream in(config_home() / "user-dirs.dirs");
    std::optional<std::string> found;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view text = trim_blanks(line);
        if (text.empty() || text.front() == '#') {
            continue;
        }
        const auto equals = text.find('=');
        if (equals == std::string_view::npos || trim_blanks(text.substr(0, equals)) != variable) {
            continue;
        }
        if (auto value = unquote(trim_blanks(text.substr(equals + 1)))) {
            found = std::move(value);
        }
    }
    return found;
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
    return (a / "").lexically_normal() == (b / "").lexically_normal();
}

std::filesystem::path user_dir_or(std::string_view key, const char* fallback) {
    if (auto dir = xdg_user_dir(key)) {
        return *dir;
    }
    return home_dir() / fallback;
}

} // namespace

std::filesystem::path executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path home_dir() {
    if (auto home = env("HOME")) {
        return *home;
    }
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && result->pw_dir != nullptr) {
        return result->pw_dir;
    }
    return "/";
}

std::optional<std::filesystem::path> xdg_user_dir(std::string_view key) {
    const std::string variable = "XDG_" + std::string(key) + "_DIR";
    std::optional<std::filesystem::path> dir;
    if (auto value = env(variable.c_str())) {
        dir = expand_home(*value);
    }
    if (!dir) {
        if (auto value = read_user_dirs_file(variable)) {
            dir = expand_home(*value);
        }
    }
    // xdg-user-dirs sets a folder it disabled to the home folder itself: that means "not set".
    if (dir && same_folder(*dir, home_dir())) {
        return std::nullopt;
    }
    return dir;
}

std::filesystem::path config_home() {
    if (auto value = env("XDG_CONFIG_HOME"); value && value->front() == '/') {
        return *value;
    }
    return home_dir() / ".config";
}

std::filesystem::path state_home() {
    if (auto value = env("XDG_STATE_HOME"); value && value->front() == '/') {
        return *value;
    }
    return home_dir() / ".local" / "state";
}

std::filesystem::path desktop_dir() {
    return user_dir_or("DESKTOP", "Desktop");
}

std::filesystem::path documents_dir() {
    return user_dir_or("DOCUMENTS", "Documents");
}

} // namespace platform

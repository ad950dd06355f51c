#pragma once
// Where the system keeps the user's and the program's folders (native paths, no trailing slash).

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The running executable, from /proc/self/exe.
std::filesystem::path executable_path();

// $HOME, or the password database's home folder when HOME is unset.
std::filesystem::path home_dir();

// An XDG user folder by its key ("DESKTOP", "DOCUMENTS"), read from $XDG_CONFIG_HOME/user-dirs.dirs
// (or the XDG_<KEY>_DIR environment variable). nullopt when it is not configured.
std::optional<std::filesystem::path> xdg_user_dir(std::string_view key);

// $XDG_CONFIG_HOME when set and absolute, else ~/.config.
std::filesystem::path config_home();

// $XDG_STATE_HOME when set and absolute, else ~/.local/state (logs and other state of a run).
std::filesystem::path state_home();

// The desktop and documents folders: the XDG values, falling back to ~/Desktop and ~/Documents.
std::filesystem::path desktop_dir();
std::filesystem::path documents_dir();

} // namespace platform

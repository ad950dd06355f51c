#pragma once
// Handing files, folders and web pages to the desktop. Failures are not reported: the user sees
// whether something opened. Every program is started with an argument vector, never through a
// shell. All functions may be called from any thread and never throw.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Opens a file or folder in its default program (xdg-open), with `working_dir` as the current
// folder.
void open_with_desktop(const std::filesystem::path& target,
                       const std::filesystem::path& working_dir = {});

// Opens a web address in the default browser. Only http and https addresses are handed on: the
// desktop's opener would run anything else (a file, a .desktop entry) it is given.
void open_url(std::string_view url);

// Shows an item selected in its folder: the file manager's org.freedesktop.FileManager1.ShowItems
// call over D-Bus, falling back to opening the containing folder. Runs in the background, on a
// detached thread of its own.
void show_in_file_manager(const std::filesystem::path& item);

// The building blocks of the calls above, apart so that they can be checked without a desktop.

// The file:// URI of a path (made absolute), every byte outside the unreserved characters and "/"
// percent-encoded, so that commas and quotes cannot split or break the D-Bus arguments.
std::string file_uri(const std::filesystem::path& path);

// xdg-open's argument vector for a target; a relative target that looks like an option gets "./".
std::vector<std::string> open_command(const std::filesystem::path& target);

// The ShowItems call as an argument vector of `tool`, "dbus-send" or "gdbus".
std::vector<std::string> show_items_command(std::string_view tool,
                                            const std::filesystem::path& item);

} // namespace platform

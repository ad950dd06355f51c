#pragma once
// Handing files, folders and web pages to the desktop. Failures are not reported: the user sees
// whether something opened.

#include <filesystem>
#include <string_view>

namespace platform {

// Opens a file or folder in its default program (xdg-open), with `working_dir` as the current
// folder.
void open_with_desktop(const std::filesystem::path& target,
                       const std::filesystem::path& working_dir = {});

// Opens a web address in the default browser.
void open_url(std::string_view url);

// Shows an item selected in its folder: the file manager's org.freedesktop.FileManager1.ShowItems
// call over D-Bus, falling back to opening the containing folder. Runs in the background.
void show_in_file_manager(const std::filesystem::path& item);

} // namespace platform

#pragma once
// Whether the running program's folder is a folder of the user's own (a build folder, a copy the
// user unpacked) or a system folder that the program must not write (an installed package), and
// the missing parents of a per-user folder made as the XDG base directory rules ask (0700).

#include <filesystem>

namespace platform {

// True when `folder` is a real folder owned by this process's effective user and writable by it.
// False for anything else: another user's folder, one the user cannot write (a read-only mount
// included), a missing one.
bool is_own_writable_folder(const std::filesystem::path& folder);

// True when `folder` lies in the system's program hierarchy (/usr or /opt, compared by whole
// path components), where even the superuser's runs must not keep files.
bool is_system_program_folder(const std::filesystem::path& folder);

// Makes every missing folder of the absolute path `folder`, each with mode 0700; existing ones are
// left as they are. False when one cannot be made.
bool make_missing_folders(const std::filesystem::path& folder);

} // namespace platform

#pragma once
// The shell's dialogs and the clipboard, through the toolkit's backend. User-interface thread.
// Without a backend (no screen) the dialogs answer "cancelled" and the clipboard is left alone.

#include <optional>
#include <string>
#include <vector>

#include "toolkit/backend.h"

namespace toolkit {
class WindowImplBase;
}

namespace utility {

// The multi-select file-open dialog; the chosen files as GBK paths in the dialog's order (a name
// GBK cannot hold comes back as its copy in the special-character folder); empty when cancelled.
std::vector<std::string> open_file_dialog(toolkit::WindowImplBase* owner,
                                          const std::vector<toolkit::file_filter>& filters);

// The folder picker; the chosen folder as a GBK path without trailing "/", or nothing (also when
// its name holds characters that GBK cannot, so that the program could not use it).
std::optional<std::string> pick_folder(toolkit::WindowImplBase* owner, const std::string& title);

// Puts the (GBK) text on the clipboard as plain text.
void copy_to_clipboard(toolkit::WindowImplBase* owner, const std::string& text);

} // namespace utility

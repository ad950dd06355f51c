#pragma once
// The program's well-known folders as GBK texts ending with "/". Each is computed once, on first
// use from any thread, and kept for the life of the process.
//
// Every other path is built on these, so a folder whose name GBK cannot hold (an emoji in the
// home folder, say) is never used with the characters dropped, which would name another folder:
// a user folder (desktop, documents, configuration) is then replaced by a private folder of its
// kind under /tmp/kalpora-<uid>/ ("Desktop", "Documents", "config"), logged on "error"; a program
// folder ends the process at its first use with exit status 1 and a message on standard error.

#include <filesystem>
#include <string>

namespace utility {

// Shell folder ids the program uses.
inline constexpr int kDesktopFolder = 0;
inline constexpr int kDocumentsFolder = 5;
inline constexpr int kAppDataFolder = 26;

// The folder of a shell folder id with a trailing "/"; just "/" when the system has none for it
// (or neither it nor its fallback can be used). Read afresh on every call.
std::string special_folder(int folder_id);

const std::string& program_dir();   // folder of the running executable
const std::string& log_dir();       // program_dir + "log/"; installed: state_dir + "log/"
const std::string& app_data_dir();  // user's configuration folder + "kalpora/"
const std::string& token_dir();     // app_data_dir + "tokeninfo/"
const std::string& tmp_dir();       // documents folder + "kalpora/tmp/"
const std::string& firstpage_dir(); // tmp_dir + "firstpage/"
const std::string& saveas_dir();    // tmp_dir + "saveas/"
const std::string& spechar_dir();   // tmp_dir + "spechar/"
const std::string& zoomdir_dir();   // tmp_dir + "zoomdir/"
const std::string& wordcopy_dir();  // tmp_dir + "wordcopy/"

} // namespace utility

namespace foundation {

// Whether the program runs as an installed program: its folder is a system program folder (under
// /usr or /opt) or one this user does not own or cannot write. An installed program keeps nothing
// of its own in its folder: logs and crash files go to state_dir(), and the user record is sealed
// with the user's own key (user_record_key.h). A build-folder run keeps everything as before.
// Decided once, on first use.
bool runs_installed();

// The pure rule of runs_installed for a given program folder (native path).
bool is_installed_layout(const std::filesystem::path& program_folder);

// The user's state folder for the program: $XDG_STATE_HOME/kalpora/ (default
// ~/.local/state/kalpora/); a private folder under /tmp/kalpora-<uid>/ when GBK cannot hold its
// name. Computed once; not made here (the log set-up makes it, 0700).
const std::string& state_dir();

} // namespace foundation

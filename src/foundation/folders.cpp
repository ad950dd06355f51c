#include "foundation/folders.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "foundation/log.h"
#include "platform/encoding.h"
#include "platform/program_folder.h"
#include "platform/runtime_dir.h"
#include "platform/user_folders.h"

namespace utility {
namespace {

// The GBK folder text with exactly one trailing "/"; an empty folder gives just "/". nullopt when
// GBK cannot hold the folder's name: dropping the characters would name another folder, where the
// program would then read, write and remove its files.
std::optional<std::string> folder_text(const std::filesystem::path& folder) {
    std::optional<std::string> text = platform::exact_gbk_path(folder);
    if (!text) {
        return std::nullopt;
    }
    while (!text->empty() && text->back() == '/') {
        text->pop_back();
    }
    return *text + "/";
}

// A user folder the program cannot name is replaced by a private folder of the same kind under
// /tmp/kalpora-<uid>/; "/" when even that cannot be had.
std::string user_folder_text(const std::filesystem::path& folder, const char* fallback_name) {
    if (auto text = folder_text(folder)) {
        return *text;
    }
    const auto base = platform::private_tmp_dir();
    const std::filesystem::path fallback = base ? *base / fallback_name : "/";
    if (!base || platform::make_private_folder(fallback) != platform::private_folder_status::ok) {
        log_error("[utility::special_folder]the folder %s has characters GBK cannot hold, and "
                  "/tmp/kalpora-<uid>/%s cannot be made",
                  platform::gbk_path(folder).c_str(), fallback_name);
        return "/";
    }
    log_error("[utility::special_folder]the folder %s has characters GBK cannot hold; %s is used "
              "instead",
              platform::gbk_path(folder).c_str(), fallback.c_str());
    return fallback.string() + "/";
}

// Nothing else can stand in for the program folder (the helpers, the service and the settings of
// the installation are there), so the program stops before it touches any other folder.
[[noreturn]] void refuse_program_folder(const std::filesystem::path& folder) {
    std::fprintf(stderr,
                 "kalpora: the program folder %s has characters that the program cannot use in "
                 "file names (they have no GBK form); move the program to a folder without them "
                 "and start it again\n",
                 folder.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

std::string special_folder(int folder_id) {
    switch (folder_id) {
    case kDesktopFolder:
        return user_folder_text(platform::desktop_dir(), "Desktop");
    case kDocumentsFolder:
        return user_folder_text(platform::documents_dir(), "Documents");
    case kAppDataFolder:
        return user_folder_text(platform::config_home(), "config");
    default:
        return "/";
    }
}

const std::string& program_dir() {
    static const std::string dir = [] {
        const std::filesystem::path folder = platform::executable_path().parent_path();
        auto text = folder_text(folder);
        if (!text) {
            refuse_program_folder(folder);
        }
        return *text;
    }();
    return dir;
}
const std::string& log_dir() {
    static const std::string dir =
        (foundation::runs_installed() ? foundation::state_dir() : program_dir()) + "log/";
    return dir;
}

const std::string& app_data_dir() {
    static const std::string dir = special_folder(kAppDataFolder) + "kalpora/";
    return dir;
}

const std::string& token_dir() {
    static const std::string dir = app_data_dir() + "tokeninfo/";
    return dir;
}

const std::string& tmp_dir() {
    static const std::string dir = special_folder(kDocumentsFolder) + "kalpora/tmp/";
    return dir;
}

const std::string& firstpage_dir() {
    static const std::string dir = tmp_dir() + "firstpage/";
    return dir;
}

const std::string& saveas_dir() {
    static const std::string dir = tmp_dir() + "saveas/";
    return dir;
}

const std::string& spechar_dir() {
    static const std::string dir = tmp_dir() + "spechar/";
    return dir;
}

const std::string& zoomdir_dir() {
    static const std::string dir = tmp_dir() + "zoomdir/";
    return dir;
}

const std::string& wordcopy_dir() {
    static const std::string dir = tmp_dir() + "wordcopy/";
    return dir;
}

} // namespace utility

namespace foundation {

bool is_installed_layout(const std::filesystem::path& program_folder) {
    return platform::is_system_program_folder(program_folder) ||
           !platform::is_own_writable_folder(program_folder);
}

bool runs_installed() {
    static const bool installed =
        is_installed_layout(platform::native_path(utility::program_dir()));
    return installed;
}

// Without a log line: the log folder itself lies below this one.
const std::string& state_dir() {
    static const std::string dir = [] {
        if (auto text = utility::folder_text(platform::state_home())) {
            return *text + "kalpora/";
        }
        const auto base = platform::private_tmp_dir();
        return base ? base->string() + "/state/kalpora/" : std::string("/");
    }();
    return dir;
}

} // namespace foundation

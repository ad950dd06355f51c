#include "foundation/folders.h"

#include "platform/encoding.h"
#include "platform/user_folders.h"

namespace utility {
namespace {

// The GBK folder text with exactly one trailing "/"; an empty folder gives just "/".
std::string folder_text(const std::filesystem::path& folder) {
    std::string text = platform::gbk_path(folder);
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    return text + "/";
}

} // namespace

std::string special_folder(int folder_id) {
    switch (folder_id) {
    case kDesktopFolder:
        return folder_text(platform::desktop_dir());
    case kDocumentsFolder:
        return folder_text(platform::documents_dir());
    case kAppDataFolder:
        return folder_text(platform::config_home());
    default:
        return "/";
    }
}

const std::string& program_dir() {
    static const std::string dir = folder_text(platform::executable_path().parent_path());
    return dir;
}

const std::string& log_dir() {
    static const std::string dir = program_dir() + "log/";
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

#include "foundation/settings_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/settings_archive.h"
#include "foundation/user_record_key.h"
#include "platform/encoding.h"
#include "platform/runtime_dir.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

enum class read_status { ok, missing, failed };

read_status read_whole(const std::string& path, std::string& contents) {
    try {
        const fs::path native = platform::native_path(path);
        std::error_code error;
        if (!fs::exists(native, error)) {
            return error ? read_status::failed : read_status::missing;
        }
        std::ifstream in(native, std::ios::binary);
        contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return in.bad() || !in.is_open() ? read_status::failed : read_status::ok;
    } catch (...) {
        return read_status::failed;
    }
}

// The readers' return values: -1 for a missing file, -2 for one that cannot be read.
int read_code(read_status status) {
    switch (status) {
    case read_status::missing:
        return -1;
    case read_status::failed:
        return -2;
    case read_status::ok:
        break;
    }
    return 0;
}

const char* refusal(platform::private_folder_status status) {
    switch (status) {
    case platform::private_folder_status::cannot_create:
        return "cannot be made";
    case platform::private_folder_status::not_a_folder:
        return "is a link or not a folder";
    case platform::private_folder_status::foreign:
        return "belongs to another user";
    case platform::private_folder_status::cannot_close:
        return "cannot be closed to other users";
    case platform::private_folder_status::ok:
        break;
    }
    return "";
}

// The settings folder holds the user's login token: only its owner may enter it, and a link is
// never followed (its target would be opened to us and the record written there).
bool make_private_folder(const std::string& file_path) {
    const std::string folder = file_path.substr(0, file_path.rfind('/'));
    if (folder.empty()) {
        return false;
    }
    utility::create_dir(folder.substr(0, folder.rfind('/') + 1)); // the parents
    const auto status = platform::make_private_folder(platform::native_path(folder));
    if (status != platform::private_folder_status::ok) {
        log_error("[settings]the settings folder %s %s; nothing is written there", folder.c_str(),
                  refusal(status));
        return false;
    }
    return true;
}

// Truncates the file first, so that with `owner_only` its mode is 0600 before the contents land.
bool write_whole(const std::string& path, std::string_view contents, bool owner_only) {
    try {
        const fs::path native = platform::native_path(path);
        std::ofstream out(native, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            return false;
        }
        if (owner_only) {
            std::error_code error;
            fs::permissions(native, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace, error);
            if (error) {
                return false;
            }
        }
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        return !out.fail();
    } catch (...) {
        return false;
    }
}

} // namespace

int read_login_config(const std::string& path, s_login_config& into) {
    std::string text;
    if (const int code = read_code(read_whole(path, text)); code != 0) {
        return code;
    }
    return load_archive(text, into) ? 0 : -2;
}

int write_login_config(const std::string& path, const s_login_config& config) {
    if (!make_private_folder(path)) {
        return -1;
    }
    return write_whole(path, save_archive(config), false) ? 0 : -1;
}

int read_user_info(const std::string& path, std::string_view public_key_pem, s_user_info& into) {
    std::string sealed;
    if (const int code = read_code(read_whole(path, sealed)); code != 0) {
        return code;
    }
    try {
        s_user_info user = into;
        if (!load_archive(rsa_unseal(sealed, public_key_pem), user)) {
            return -2;
        }
        into = std::move(user);
        return 0;
    } catch (...) {
        return -2;
    }
}

int read_user_info_own_key(const std::string& path, const std::string& key_path,
                           std::string_view install_public_key_pem, s_user_info& into) {
    const Result<RecordKeys> own = user_record_keys(key_path, false);
    if (own.ok()) {
        const int code = read_user_info(path, own.value().public_key_pem, into);
        if (code != -2) {
            return code;
        }
    }
    s_user_info user = into;
    if (const int code = read_user_info(path, install_public_key_pem, user); code != 0) {
        return code;
    }
    into = user;
    const Result<RecordKeys> keys = user_record_keys(key_path, true);
    if (!keys.ok() || write_user_info(path, user, keys.value().private_key_pem) != 0) {
        log_error("[settings]the user record %s is still sealed with the installation's key: %s",
                  path.c_str(), keys.ok() ? "it cannot be written" : keys.error().c_str());
    }
    return 0;
}

int write_user_info(const std::string& path, const s_user_info& user,
                    std::string_view private_key_pem) {
    try {
        bool complete = false;
        const std::string sealed = rsa_seal_checked(save_archive(user), private_key_pem, complete);
        if (!complete || !make_private_folder(path)) {
            return -1;
        }
        return write_whole(path, sealed, true) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

} // namespace foundation

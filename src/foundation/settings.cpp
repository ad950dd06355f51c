#include "foundation/settings.h"

#include <exception>
#include <filesystem>
#include <mutex>

#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/install_settings.h"
#include "foundation/log.h"
#include "foundation/settings_files.h"
#include "foundation/user_record_key.h"
#include "platform/encoding.h"

namespace {

// Guards the current records; copies go in and out, never references.
std::mutex records_mutex;
s_login_config login_config;
s_user_info user_info;

// Serialise the reads and writes of each file: a login saves the user record on a thread of its
// own while the status refresh may save it too. A file mutex is taken before records_mutex, never
// after it.
std::mutex login_config_file_mutex;
std::mutex user_info_file_mutex;

} // namespace

const std::string& login_config_path() {
    static const std::string path = utility::token_dir() + "loginconfig.dat";
    return path;
}

const std::string& user_info_path() {
    static const std::string path = utility::token_dir() + "tessal.dat";
    return path;
}

int load_login_config() {
    try {
        std::lock_guard file_lock(login_config_file_mutex);
        s_login_config config = current_login_config();
        const int result = foundation::read_login_config(login_config_path(), config);
        if (result != -1) {
            set_current_login_config(std::move(config));
        }
        return result;
    } catch (...) {
        return -2;
    }
}

int save_login_config(const s_login_config& config) {
    try {
        std::lock_guard file_lock(login_config_file_mutex);
        return foundation::write_login_config(login_config_path(), config);
    } catch (...) {
        return -1;
    }
}

int load_user_info() {
    try {
        std::lock_guard file_lock(user_info_file_mutex);
        s_user_info user = current_user_info();
        const std::string install_key = foundation::install_settings().public_key_pem;
        const int result =
            foundation::runs_installed()
                ? foundation::read_user_info_own_key(
                      user_info_path(), utility::token_dir() + foundation::kUserKeyFileName,
                      install_key, user)
                : foundation::read_user_info(user_info_path(), install_key, user);
        if (result == 0) {
            set_current_user_info(std::move(user));
        }
        return result;
    } catch (...) {
        return -2;
    }
}

int save_user_info(const s_user_info& user) {
    try {
        std::lock_guard file_lock(user_info_file_mutex);
        const foundation::Result<foundation::RecordKeys> keys = foundation::sealing_keys(true);
        if (!keys.ok()) {
            log_error("[save_user_info]%s", keys.error().c_str());
            return -1;
        }
        return foundation::write_user_info(user_info_path(), user, keys.value().private_key_pem);
    } catch (...) {
        return -1;
    }
}

void clear_user_info() {
    set_current_user_info({});
    try {
        std::lock_guard file_lock(user_info_file_mutex);
        std::error_code error;
        if (std::filesystem::exists(platform::native_path(user_info_path()), error)) {
            utility::del_dir(user_info_path(), foundation::single_entry);
        }
    } catch (...) {
        // del_dir logs its own failures; nothing else can fail here.
    }
}

s_login_config current_login_config() {
    std::lock_guard lock(records_mutex);
    return login_config;
}

void set_current_login_config(s_login_config config) {
    std::lock_guard lock(records_mutex);
    login_config = std::move(config);
}

s_user_info current_user_info() {
    std::lock_guard lock(records_mutex);
    return user_info;
}

void set_current_user_info(s_user_info user) {
    std::lock_guard lock(records_mutex);
    user_info = std::move(user);
}

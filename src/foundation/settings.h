#pragma once
// What the program remembers between runs, in the settings folder utility::token_dir():
//   "loginconfig.dat"  the login configuration, a text archive
//   "tessal.dat"       the user record, a text archive sealed with the installation's RSA key
// and the two process-wide current records. Loads and saves never throw; they report by result.
// The current records may be read and replaced from any thread: readers get a copy, writers replace
// the whole record.

#include <cstdint>
#include <string>
#include <string_view>

struct s_login_config {
    int32_t last_login_type = 0; // login_type_no of the last login: 1 QQ, 2 WeChat, 3 phone, 0 none
    std::string export_dir;      // custom export folder, ending with "/"
    int32_t use_custom_export_dir = 0;

    bool operator==(const s_login_config&) const = default;
};

struct s_user_info {
    int32_t id = 0;
    std::string nickname;
    std::string headimg;
    std::string login_type; // "wechat", "qq" or "phone"
    bool reserved_flag1 = false;
    bool reserved_flag2 = false;
    std::string reserved_text1;
    std::string position;
    std::string token; // empty: nobody is logged in
    std::string reserved_text2;
    int32_t login_type_no = 0; // 1 QQ, 2 WeChat, 3 phone

    bool operator==(const s_user_info&) const = default;
};

// Full paths of the two files, computed once.
const std::string& login_config_path();
const std::string& user_info_path();

// 0 loaded into the current login configuration, -1 no file, -2 unreadable or not an archive
// (fields read before the failure stay).
int load_login_config();
// 0 written, -1 failure.
int save_login_config(const s_login_config& config);

// 0 loaded into the current user record, -1 no file, -2 unreadable, unsealable or not an archive
// (the current user record then stays as it was).
int load_user_info();
// 0 written, -1 failure, also when the sealing key (user_record_key.h) cannot seal the record (an
// existing file is then left as it was). The folder is made 0700 and the file 0600.
int save_user_info(const s_user_info& user);
// Logout: the current user record becomes empty and "tessal.dat" is deleted.
void clear_user_info();

// The block transforms of "tessal.dat" (PKCS #1 v1.5 type 1, chunks of modulus size - 11 bytes).
// Empty when the key text cannot be parsed.
std::string rsa_seal(std::string_view text, std::string_view private_key_pem);
std::string rsa_unseal(std::string_view sealed, std::string_view public_key_pem);

s_login_config current_login_config();
void set_current_login_config(s_login_config config);
s_user_info current_user_info();
void set_current_user_info(s_user_info user);

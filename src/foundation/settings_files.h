#pragma once
// The settings files at a given path, internal to foundation: settings.cpp applies them to the
// fixed paths and the current records; tests use them on folders of their own. Never throw.
// Files of one path must not be written by two calls at once (settings.cpp serialises them).

#include <string>
#include <string_view>

#include "foundation/settings.h"

namespace foundation {

// 0 read, -1 no file, -2 unreadable or not an archive (fields read before the failure stay in
// `into`).
int read_login_config(const std::string& path, s_login_config& into);
// 0 written, -1 failure. The folder of the file is made as needed and set to 0700.
int write_login_config(const std::string& path, const s_login_config& config);

// 0 read, -1 no file, -2 unreadable, unsealable or not an archive; `into` changes only on 0.
int read_user_info(const std::string& path, std::string_view public_key_pem, s_user_info& into);
// 0 written, -1 failure (the key cannot seal the record: an existing file is left as it is). The
// folder of the file is made as needed and set to 0700, the file to 0600.
int write_user_info(const std::string& path, const s_user_info& user,
                    std::string_view private_key_pem);

// The user record of an installed program, sealed with the user's own key (`key_path`, see
// user_record_key.h). A record that key cannot read, or any record while the user has no key yet,
// is tried with the installation's public key; one that this reads is sealed again with the user's
// key (made now) and written back, so it is read this way once. Codes as read_user_info.
int read_user_info_own_key(const std::string& path, const std::string& key_path,
                           std::string_view install_public_key_pem, s_user_info& into);

// rsa_seal that also tells whether every chunk was sealed (false too when the key cannot be read).
std::string rsa_seal_checked(std::string_view text, std::string_view private_key_pem,
                             bool& complete);

} // namespace foundation

#pragma once
// The key pair that seals the user record ("tessal.dat"). A build-folder run uses the
// installation's pair (kalpora.conf). An installed program's private key would have to be readable
// by every user of the machine and so would protect nothing; there each user gets a pair of their
// own, made on first use as "userrecord_private.pem" (PKCS #1 PEM, 2048-bit RSA, mode 0600) in the
// settings folder, and sealing keeps the same archive format and block transform. A record sealed
// with the installation's key is still read (with its public key) and sealed again with the user's.
//
// Never throw; safe from any thread, but the callers serialise the user record's reads and writes
// (settings.cpp), which is also what keeps two first uses from making two pairs.

#include <string>

#include "foundation/result.h"

namespace foundation {

struct RecordKeys {
    std::string public_key_pem;  // SubjectPublicKeyInfo PEM
    std::string private_key_pem; // PKCS #1 RSA private key PEM
};

// The user's own pair kept in `key_path` (GBK). When the file is missing it is made if `create`
// (its folder must exist and be private), else that is a failure. A file that holds no RSA private
// key, or one that other users may read, is a failure and is left as it is.
Result<RecordKeys> user_record_keys(const std::string& key_path, bool create);

// The pair the process seals with: the installation's, or, installed, the user's own in the
// settings folder (utility::token_dir() + "userrecord_private.pem").
Result<RecordKeys> sealing_keys(bool create);

// The file name of the user's own private key in the settings folder.
inline constexpr const char* kUserKeyFileName = "userrecord_private.pem";

} // namespace foundation

#pragma once
// Settings supplied with an installation: the file "kalpora.conf" in the program folder (lines of
// key=value, "#" starts a comment) and the two key files it names. scripts/make-install-settings
// writes them; nothing of this is built into the program.

#include <filesystem>
#include <string>

namespace foundation {

struct InstallSettings {
    std::string api_base_url;     // scheme, host, trailing "/"
    std::string site_base_url;    // scheme, host, trailing "/"
    std::string oss_upload_host;  // scheme and host, no path
    std::string download_server;  // scheme, host, trailing "/"
    std::string qq_client_id;     // QQ Connect application id
    std::string qq_authorize_url; // QQ OAuth 2.0 authorisation endpoint
    std::string public_key_pem;   // user record key pair: SubjectPublicKeyInfo PEM text
    std::string private_key_pem;  // PKCS #1 RSA private key PEM text
    bool usage_reports = true;    // "usage_reports=off" stops the finished-job reports
    // Where Word and Excel text recognition runs: "ocr_mode=cloud" (the API server's recognition
    // service) or anything else, the key absent included: on this machine.
    bool ocr_cloud = false;
    // "worker_memory_mb=<n>": the bound on each conversion worker's memory, in MiB (at least 256).
    // 0 (absent or not a number): the service's default, a quarter of the machine's memory and
    // at most 4 GiB.
    long long worker_memory_mb = 0;
};

// Reads the settings of an installation whose program folder is `folder`. Missing files or keys
// leave the fields empty.
InstallSettings read_install_settings(const std::filesystem::path& folder);

// The process-wide settings: read from the program folder on first use. Returns a copy; safe from
// any thread.
InstallSettings install_settings();

// Replaces the process-wide settings as a whole (tests point the addresses at local servers).
void replace_install_settings(InstallSettings settings);

} // namespace foundation

#include "foundation/install_settings.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "foundation/folders.h"
#include "platform/encoding.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileName = "kalpora.conf";
constexpr std::string_view kBlanks = " \t\r";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// key=value lines; a line whose first character other than a blank is "#" is a comment. Values
// may hold "=" and "#" (addresses do).
std::map<std::string, std::string, std::less<>> read_pairs(const fs::path& file) {
    std::map<std::string, std::string, std::less<>> pairs;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        const auto equals = text.find('=');
        if (text.empty() || text.front() == '#' || equals == std::string_view::npos) {
            continue;
        }
        pairs[std::string(trimmed(text.substr(0, equals)))] =
            std::string(trimmed(text.substr(equals + 1)));
    }
    return pairs;
}

std::string value_of(const std::map<std::string, std::string, std::less<>>& pairs,
                     std::string_view key) {
    const auto found = pairs.find(key);
    return found == pairs.end() ? std::string() : found->second;
}

// A key file named relative to the program folder, or by an absolute path.
std::string key_text(const fs::path& folder, const std::string& name) {
    return name.empty() ? std::string() : read_text(folder / name);
}

// A bound in MiB, or 0 for the default when the value is not a whole number of at least 256 (a
// smaller bound would stop the workers starting).
long long memory_bound(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const long long mb = std::stoll(text);
    return mb >= 256 ? mb : 0;
}

// Guards the process-wide settings; empty until first use or replacement.
std::mutex settings_mutex;
std::optional<InstallSettings> process_settings;

} // namespace

InstallSettings read_install_settings(const fs::path& folder) {
    InstallSettings settings;
    try {
        const auto pairs = read_pairs(folder / kFileName);
        settings.api_base_url = value_of(pairs, "api_base_url");
        settings.site_base_url = value_of(pairs, "site_base_url");
        settings.oss_upload_host = value_of(pairs, "oss_upload_host");
        settings.download_server = value_of(pairs, "download_server");
        settings.qq_client_id = value_of(pairs, "qq_client_id");
        settings.qq_authorize_url = value_of(pairs, "qq_authorize_url");
        settings.public_key_pem = key_text(folder, value_of(pairs, "user_record_public_key"));
        settings.private_key_pem = key_text(folder, value_of(pairs, "user_record_private_key"));
        const std::string reports = value_of(pairs, "usage_reports");
        settings.usage_reports =
            !(reports == "off" || reports == "false" || reports == "0" || reports == "no");
        settings.ocr_cloud = value_of(pairs, "ocr_mode") == "cloud";
        settings.worker_memory_mb = memory_bound(value_of(pairs, "worker_memory_mb"));
    } catch (...) {
        // What was read stays; the rest is empty, as for a missing file.
    }
    return settings;
}

InstallSettings install_settings() {
    std::lock_guard lock(settings_mutex);
    if (!process_settings) {
        process_settings = read_install_settings(platform::native_path(utility::program_dir()));
    }
    return *process_settings;
}

void replace_install_settings(InstallSettings settings) {
    std::lock_guard lock(settings_mutex);
    process_settings = std::move(settings);
}

} // namespace foundation

#include "common/office_setup.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "platform/process_lock.h"
#include "platform/user_folders.h"

namespace engine {
namespace {

constexpr const char* kDefaultProgramFolder = "/usr/lib/libreoffice/program";
constexpr int kProfileSlots = 64;

std::filesystem::path cache_folder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/')
        return cache;
    return platform::home_dir() / ".cache";
}

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

} // namespace

std::filesystem::path office_program_folder() {
    const char* configured = std::getenv("KALPORA_LIBREOFFICE_PROGRAM");
    return configured != nullptr && *configured != '\0' ? configured : kDefaultProgramFolder;
}

std::filesystem::path take_office_profile(std::string_view owner) {
    const auto base = cache_folder() / "kalpora" / owner;
    std::error_code error;
    std::filesystem::create_directories(base, error);
    for (int slot = 0; slot < kProfileSlots; ++slot) {
        const auto name = "profile-" + std::to_string(slot);
        if (platform::hold_lock_for_process(base / (name + ".lock")))
            return base / name;
    }
    return std::filesystem::temp_directory_path() /
           ("kalpora-" + std::string(owner) + "-profile-" + std::to_string(::getpid()));
}

std::string file_url(const std::filesystem::path& absolute) {
    std::string url = "file://";
    for (const char c : absolute.string()) {
        const auto byte = static_cast<unsigned char>(c);
        if (unreserved(byte)) {
            url += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            url += escaped;
        }
    }
    return url;
}

} // namespace engine

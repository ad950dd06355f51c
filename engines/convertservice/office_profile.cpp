#include "convertservice/office_profile.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/process_lock.h"
#include "platform/user_folders.h"

namespace convertservice {
namespace {

constexpr int kProfileSlots = 64;

std::filesystem::path cache_folder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/')
        return cache;
    return platform::home_dir() / ".cache";
}

} // namespace

std::filesystem::path take_office_profile() {
    const auto base = cache_folder() / "kalpora" / "convertservice";
    std::error_code error;
    std::filesystem::create_directories(base, error);
    for (int slot = 0; slot < kProfileSlots; ++slot) {
        const auto name = "profile-" + std::to_string(slot);
        if (platform::hold_lock_for_process(base / (name + ".lock")))
            return base / name;
    }
    return std::filesystem::temp_directory_path() /
           ("kalpora-office-profile-" + std::to_string(::getpid()));
}

} // namespace convertservice

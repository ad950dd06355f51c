// Fuzz target: the settings readers. The same bytes as the text archive of both settings records
// (the login configuration and the user record) and as an installation's "kalpora.conf". None may
// crash; a record that loads is saved and loaded again to the same record and the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "foundation/install_settings.h"
#include "foundation/settings_archive.h"

namespace {

template <class Record>
void round_trip(std::string_view text) {
    Record record;
    if (!foundation::load_archive(text, record))
        return;
    const std::string saved = foundation::save_archive(record);
    Record again;
    if (!foundation::load_archive(saved, again) || !(again == record) ||
        foundation::save_archive(again) != saved)
        std::abort(); // a record that loads must survive its own save
}

// One folder per process for the "kalpora.conf" the reader takes from a program folder.
const std::filesystem::path& conf_folder() {
    static const std::filesystem::path folder = [] {
        auto made = std::filesystem::temp_directory_path() /
                    ("kalpora-settings-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(conf_folder(), ignored);
        });
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    round_trip<s_login_config>(text);
    round_trip<s_user_info>(text);
    // Key files are read from wherever the file names them (/dev/zero would never end): such
    // inputs stay with the archive readers.
    if (text.find("key") != std::string_view::npos)
        return 0;
    {
        std::ofstream out(conf_folder() / "kalpora.conf", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    (void)foundation::read_install_settings(conf_folder());
    return 0;
}

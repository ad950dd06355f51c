#include "common/office_setup.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <vector>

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

// Settings of an office that only reads documents and that nobody sees:
//   - LibreOfficeKit builds every document's sidebar (unless the profile says it is hidden) and
//     status bar (which counts the document's words) when it opens it: more work than a short
//     document's export. Both are hidden in every module.
//   - It would take a lock on every document it opens and leave a lock file (".~lock.<name>#")
//     beside it, where the workbench takes it for the user's office holding the document; a worker
//     killed in the middle would leave it there for good. Neither is taken: the office only reads.
struct profile_setting {
    std::vector<std::string> names; // a line of the settings file naming all of these sets it
    std::string item;               // our line
};

std::vector<profile_setting> reader_settings() {
    std::vector<profile_setting> settings;
    for (const std::string module : {"swriter", "scalc", "simpress", "sdraw"}) {
        const auto sidebar = module + "/10336"; // the sidebar's child window
        settings.push_back(
            {{"org.openoffice.Office.Views/Windows", sidebar},
             "<item oor:path=\"/org.openoffice.Office.Views/Windows\"><node oor:name=\"" + sidebar +
                 "\" oor:op=\"replace\"><node oor:name=\"UserData\"><prop oor:name=\"Data\" "
                 "oor:op=\"fuse\" "
                 "oor:type=\"xs:string\"><value>V2,H,0,AL:(16,5,0/0/404/450,404;450)"
                 "</value></prop></node></node></item>"});
    }
    for (const std::string module : {"Writer", "Calc", "Impress", "Draw"}) {
        const auto states = "/org.openoffice.Office.UI." + module + "WindowState/UIElements/States";
        settings.push_back(
            {{states, "private:resource/statusbar/statusbar"},
             "<item oor:path=\"" + states +
                 "\"><node oor:name=\"private:resource/statusbar/statusbar\" oor:op=\"replace\">"
                 "<prop oor:name=\"Visible\" oor:op=\"fuse\"><value>false</value></prop></node>"
                 "</item>"});
    }
    settings.push_back(
        {{"/org.openoffice.Office.Common/Misc\"", "\"UseLocking\""},
         "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop "
         "oor:name=\"UseLocking\" oor:op=\"fuse\"><value>false</value></prop></item>"});
    return settings;
}

bool sets_one_of(const std::string& line, const std::vector<profile_setting>& settings) {
    for (const auto& setting : settings) {
        bool all = true;
        for (const auto& name : setting.names)
            all = all && line.find(name) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

constexpr std::string_view kItemsEnd = "</oor:items>";

// The settings file with those settings replaced by ours; the office's other lines (it
// writes one item a line) kept as they are.
std::string with_reader_settings(const std::string& current) {
    const auto settings = reader_settings();
    std::string out;
    const auto end = current.rfind(kItemsEnd);
    if (end == std::string::npos) {
        out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
              "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:oor=\"http://openoffice.org/2001/registry\">\n";
    } else {
        std::istringstream lines(current.substr(0, end));
        for (std::string line; std::getline(lines, line);)
            if (!sets_one_of(line, settings))
                out += line + "\n";
    }
    for (const auto& setting : settings)
        out += setting.item + "\n";
    out += std::string(kItemsEnd) + "\n";
    return out;
}

// Best effort: an office that finds no such setting only works more.
void set_up_for_reading(const std::filesystem::path& profile) {
    const auto settings = profile / "user" / "registrymodifications.xcu";
    std::error_code error;
    std::filesystem::create_directories(settings.parent_path(), error);
    std::string current;
    if (std::ifstream in(settings, std::ios::binary); in)
        current.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const auto wanted = with_reader_settings(current);
    if (wanted == current)
        return;
    const auto partial = settings.string() + ".kalpora";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << wanted;
        if (!out.flush()) {
            std::filesystem::remove(partial, error);
            return;
        }
    }
    std::filesystem::rename(partial, settings, error);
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
        if (platform::hold_lock_for_process(base / (name + ".lock"))) {
            set_up_for_reading(base / name);
            return base / name;
        }
    }
    const auto own = std::filesystem::temp_directory_path() /
                     ("kalpora-" + std::string(owner) + "-profile-" + std::to_string(::getpid()));
    set_up_for_reading(own);
    return own;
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

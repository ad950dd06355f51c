#include "pdf2office/office_save.h"

#include <LibreOfficeKit/LibreOfficeKit.hxx>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace pdf2office {
namespace {

constexpr const char* kDefaultProgramFolder = "/usr/lib/libreoffice/program";
constexpr int kProfileSlots = 64;

std::filesystem::path program_folder() {
    const char* configured = std::getenv("KALPORA_LIBREOFFICE_PROGRAM");
    return configured != nullptr && *configured != '\0' ? configured : kDefaultProgramFolder;
}

std::filesystem::path cache_folder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/')
        return cache;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return std::filesystem::path(home) / ".cache";
    return std::filesystem::temp_directory_path();
}

// A profile folder no other process uses now; the lock lasts until the process ends, the
// profile stays for later runs, so the office starts warm.
std::filesystem::path take_profile_slot() {
    const auto base = cache_folder() / "kalpora" / "pdf2office";
    std::error_code error;
    std::filesystem::create_directories(base, error);
    for (int slot = 0; slot < kProfileSlots; ++slot) {
        const auto lock = base / ("profile-" + std::to_string(slot) + ".lock");
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return base / ("profile-" + std::to_string(slot));
        ::close(fd);
    }
    return std::filesystem::temp_directory_path() /
           ("pdf2office-profile-" + std::to_string(::getpid()));
}

std::string file_url(const std::filesystem::path& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : std::filesystem::absolute(path).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

std::mutex office_mutex;       // guards office and every call into it
lok::Office* office = nullptr; // one per process, never released: the office cannot restart
bool office_failed = false;

lok::Office* the_office() {
    if (office == nullptr && !office_failed) {
        const auto program = program_folder();
        if (std::filesystem::exists(program / "soffice"))
            office = lok::lok_cpp_init(program.c_str(), file_url(take_profile_slot()).c_str());
        office_failed = office == nullptr;
    }
    return office;
}

} // namespace

bool save_in_old_format(const std::filesystem::path& source, const std::filesystem::path& target,
                        bool word, std::string& error) {
    try {
        std::lock_guard lock(office_mutex);
        lok::Office* lo = the_office();
        if (lo == nullptr) {
            error = "LibreOffice is not installed or cannot start";
            return false;
        }
        std::unique_ptr<lok::Document> document(lo->documentLoad(file_url(source).c_str()));
        if (!document) {
            error = "LibreOffice cannot open the converted file";
            return false;
        }
        // The filter decides the format; the target keeps its temporary name.
        const bool saved =
            document->saveAs(file_url(target).c_str(), word ? "doc" : "xls",
                             word ? "FilterName=MS Word 97" : "FilterName=MS Excel 97");
        std::error_code size_error;
        if (!saved || std::filesystem::file_size(target, size_error) == 0 || size_error) {
            error = "LibreOffice cannot save the file";
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = std::string("LibreOffice failed: ") + e.what();
        return false;
    }
}

} // namespace pdf2office

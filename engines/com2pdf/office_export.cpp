#include "com2pdf/office_export.h"

#include <LibreOfficeKit/LibreOfficeKit.hxx>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "com2pdf/export_options.h"
#include "common/whole_file.h"

namespace com2pdf {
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

// The first profile slot that no other com2pdf holds. The lock lives until the process ends.
std::filesystem::path take_profile_slot() {
    const auto base = cache_folder() / "kalpora" / "com2pdf";
    std::error_code error;
    std::filesystem::create_directories(base, error);
    for (int slot = 0; slot < kProfileSlots; ++slot) {
        const auto lock = base / ("profile-" + std::to_string(slot) + ".lock");
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return base / ("profile-" + std::to_string(slot)); // fd stays open: the lock is ours
        ::close(fd);
    }
    // No slot to be had: a fresh profile of this process alone.
    return std::filesystem::temp_directory_path() /
           ("com2pdf-profile-" + std::to_string(::getpid()));
}

} // namespace

export_status export_pdf(const export_request& request) {
    try {
        const auto program = program_folder();
        if (!std::filesystem::exists(program / "soffice"))
            return export_status::no_office;
        const auto profile = take_profile_slot();
        lok::Office* office = lok::lok_cpp_init(program.c_str(), file_url(profile).c_str());
        if (office == nullptr)
            return export_status::no_office;
        const auto source = std::filesystem::absolute(request.source);
        lok::Document* document = office->documentLoad(file_url(source).c_str());
        if (document == nullptr)
            return export_status::cannot_load;

        const auto output = std::filesystem::absolute(request.output);
        const auto partial = engine::partial_path(output);
        const char* options =
            request.filter_options.empty() ? nullptr : request.filter_options.c_str();
        std::error_code error;
        const bool saved = document->saveAs(file_url(partial).c_str(), "pdf", options);
        if (!saved || std::filesystem::file_size(partial, error) == 0 || error) {
            std::filesystem::remove(partial, error);
            return export_status::cannot_export;
        }
        return engine::commit_partial(partial, output) ? export_status::done
                                                       : export_status::cannot_write;
    } catch (const std::exception&) {
        return export_status::cannot_export;
    }
}

} // namespace com2pdf

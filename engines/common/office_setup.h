#pragma once
// What every program that runs LibreOfficeKit in process needs: where the office is, a user
// profile of its own, and file URLs for the office's calls.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// The LibreOffice program folder: $KALPORA_LIBREOFFICE_PROGRAM when set, else Debian's
// /usr/lib/libreoffice/program.
std::filesystem::path office_program_folder();

// A LibreOffice user profile for this process: the first free slot
// "<cache>/kalpora/<owner>/profile-<n>", held with a lock that the system releases when the process
// ends (killed included) and kept between runs, so that an office starts warm. A fresh folder of
// this process alone when every slot is taken. <cache> is $XDG_CACHE_HOME, else ~/.cache.
// The profile's settings are made for an office that nobody sees and that only reads: the
// sidebar and the status bar hidden (building them costs a short document more than its export),
// and no lock taken or lock file left beside the documents it opens.
std::filesystem::path take_office_profile(std::string_view owner);

// A file URL for an absolute path: every byte outside the unreserved set and "/" percent-encoded.
std::string file_url(const std::filesystem::path& absolute);

} // namespace engine

#pragma once
// The LibreOffice user profile of one worker process. Profiles are slots under the user's cache
// folder ("kalpora/convertservice/profile-<n>"), each held with a file lock that the system
// releases when the process ends (even when it is killed), and kept between runs so that an office
// starts warm. scripts/setup can make them ahead of the first conversion.

#include <filesystem>

namespace convertservice {

// The first free slot, locked for the rest of the process; a fresh folder of this process alone
// when every slot is taken.
std::filesystem::path take_office_profile();

} // namespace convertservice

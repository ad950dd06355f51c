#pragma once
// Output files written whole or not at all: the contents go to a temporary file in the target's
// folder, which then replaces the target in one rename. A failure leaves no partial file behind.

#include <filesystem>
#include <string_view>

namespace engine {

// False when the file could not be written completely.
bool write_whole_file(const std::filesystem::path& target, std::string_view contents);

// The temporary name used for a target ("<name>.part<pid>"), for writers that stream.
std::filesystem::path partial_path(const std::filesystem::path& target);

// Moves a finished temporary file over the target; removes it when that fails.
bool commit_partial(const std::filesystem::path& partial, const std::filesystem::path& target);

} // namespace engine

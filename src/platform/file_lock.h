#pragma once

#include <filesystem>

namespace platform {

// Whether another program holds the file: true when it cannot be opened for reading and writing
// (a missing file included), when another process holds a conflicting POSIX, open-file-description
// or flock(2) lock on it, or when the office suite's lock file (".~lock.<name>#") lies beside it.
// Never creates the file. Thread-safe.
bool is_file_locked(const std::filesystem::path& file);

} // namespace platform

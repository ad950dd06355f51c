#pragma once
// A lock on a file that the calling process keeps until it ends: the system releases it when the
// process ends in any way, killed included. Used to hand out slots (office profiles) between
// processes of one user.

#include <filesystem>

namespace platform {

// Creates the file when missing (mode 0600) and takes an exclusive flock(2) on it without waiting.
// True when this process now holds it; the descriptor stays open for the rest of the process.
// False when another process holds it or the file cannot be opened. Thread-safe.
bool hold_lock_for_process(const std::filesystem::path& file);

} // namespace platform

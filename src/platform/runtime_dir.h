#pragma once
// The per-user runtime folder that holds the service sockets and the single-instance lock.

#include <filesystem>
#include <optional>

namespace platform {

// $XDG_RUNTIME_DIR/kalpora when XDG_RUNTIME_DIR is set, else /tmp/kalpora-<uid>. Created with mode
// 0700 when missing. nullopt when it cannot be made, is not a folder, belongs to another user or
// is open to other users: nothing private may then be put there.
std::optional<std::filesystem::path> runtime_dir();

} // namespace platform

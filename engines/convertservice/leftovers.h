#pragma once
// What a worker that was killed may have left: temporary output files ("<name>.part<pid>...")
// beside the request's output. The supervisor removes them, so that a failed job leaves nothing.

#include <filesystem>
#include <optional>
#include <sys/types.h>

#include "service_link/service_requests.h"

namespace convertservice {

// The folder the request writes into (native), when it has one.
std::optional<std::filesystem::path> output_folder(const s_service_request& request);

// Removes the temporary files of process `pid` from the request's output folder. Never throws.
void remove_leftovers(const s_service_request& request, pid_t pid);

} // namespace convertservice

#pragma once
// A worker process: takes requests from its service over the worker socket, one at a time, and
// answers each with its final result. It ends when the service closes the socket, and is killed
// by the system when the service process ends (`parent`: the service's id, 0 for no such tie).

#include <filesystem>

namespace convertservice {

int run_worker(const std::filesystem::path& socket, int parent);

} // namespace convertservice

#pragma once
// Loading a part of the program that it starts only when needed (a shared library in the program
// folder) and finding a function in it. The library stays loaded for the rest of the run.
// Any thread; never logs (callers do).

#include <filesystem>
#include <string>

namespace platform {

// The address of the symbol `name` in the library at `path`, loading the library first (once);
// nullptr with `error` set when the library cannot be loaded or has no such symbol.
void* library_symbol(const std::filesystem::path& path, const char* name, std::string& error);

} // namespace platform

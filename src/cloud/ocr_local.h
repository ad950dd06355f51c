#pragma once
// The command line of "ocrdoc.exe", which recognises page images on this machine and writes a
// Word document or Excel workbook:
//     ocrdoc.exe <docx|xlsx> <output path> <one_sheet 0|1> <page image> [<page image> ...]
// Exit status 0: the output was written whole; anything else: failure, nothing usable written.
// Pure function; any thread.

#include <string>
#include <vector>

#include "backends/helper_commands.h"

namespace cloud {

inline constexpr const char* kOcrDocHelper = "ocrdoc.exe";

backends::HelperCommand ocrdoc_command(bool excel, const std::string& output_path, bool one_sheet,
                                       const std::vector<std::string>& pages);

} // namespace cloud

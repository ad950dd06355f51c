#pragma once
// The recogniser's line protocol (node/recognise.mjs says it in full): requests are built and
// replies read here, as pure functions, so the C++ side and its tests share one reading of it.
// A reply that is not what the protocol says is the recogniser's failure, never a crash.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "recognition/recognition.h"

namespace recognition {

std::string page_request(const std::filesystem::path& pgm, double detection_scale);
std::string probe_request(const std::filesystem::path& pgm, double detection_scale, int lines);

// The first line: true for {"ready":true}; otherwise false with the reason in `error`.
bool read_ready(std::string_view line, std::string& error);

// A page's lines with their boxes clamped to the page, not yet in reading order.
ReadResult read_page_reply(std::string_view line);

// The text of a probe's lines.
std::optional<std::string> read_probe_reply(std::string_view line, std::string& error);

} // namespace recognition

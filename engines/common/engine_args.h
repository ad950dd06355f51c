#pragma once
// Reading a helper's command line. Arguments arrive in the system's encoding (UTF-8).

#include <optional>
#include <string_view>

namespace engine {

// A decimal int with nothing after it; empty for anything else.
std::optional<int> parse_int(std::string_view text);

} // namespace engine

#pragma once
// ocrtxt's fourth argument: "null", or page numbers each followed by a comma ("1,2,9,").

#include <optional>
#include <set>
#include <string_view>

namespace ocrtxt {

// The 1-based page numbers to leave out; empty optional when the text is neither form.
std::optional<std::set<int>> parse_excluded_pages(std::string_view text);

} // namespace ocrtxt

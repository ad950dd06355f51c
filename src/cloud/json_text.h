#pragma once
// JSON texts of the API request bodies.

#include <string>
#include <string_view>

#include <json/value.h>

namespace net {

// `utf8` as a JSON string literal, quotes included: the quote, the backslash and control
// characters are escaped, every other byte is kept, so ordinary text reads exactly as a
// printf("\"%s\"") would have written it while a quote in the text cannot end the string early.
std::string json_quote(std::string_view utf8);

// The JSON library's styled form (indented, one member per line, members by name).
std::string styled_json(const Json::Value& value);

} // namespace net

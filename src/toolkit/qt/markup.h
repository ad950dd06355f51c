#pragma once
// Turns a control's text (UTF-8) into Qt rich text: links "<a>..</a>" get their index as target,
// colour runs "<c #RRGGBB>..</c>" become font colours. Internal to the Qt backend.

#include <string>

namespace toolkit::qt {

// Whether the text holds markup that needs rich text.
bool has_markup(const std::string& utf8);
std::string to_rich_text(const std::string& utf8);
// The text without its markup, for widgets that show plain text only (buttons).
std::string to_plain_text(const std::string& utf8);

} // namespace toolkit::qt

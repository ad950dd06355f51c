#pragma once
// The text file's words for one recognised page: a line of text for each row of the page, the
// pieces of one row (table cells, words the engine found apart) joined by a blank.

#include <string>

#include "recognition/recognition.h"

namespace ocrtxt {

std::string page_text(const recognition::PageText& page);

} // namespace ocrtxt

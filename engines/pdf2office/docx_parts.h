#pragma once
// The fixed parts of a Word package: content types, relationships, styles, numbering.

#include <string>
#include <vector>

namespace pdf2office::docx {

// With the parts word/header1.xml up to header<headers>.xml, the same for footers, and
// word/footnotes.xml when the document has them.
std::string content_types(int headers = 0, int footers = 0, bool footnotes = false);
std::string package_relationships();
std::string core_properties();
std::string app_properties(const char* application);
std::string styles(const std::string& body_font, double body_size);
// Bullets are numbering id 1; numbered lists use ids from 2 up to last_number_id, each
// restarting at its own first number.
std::string numbering(const std::vector<int>& list_starts);

} // namespace pdf2office::docx

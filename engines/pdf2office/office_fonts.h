#pragma once
// Font names for editable Word output. A PDF names the fonts it embeds (CMR10, LMRoman10,
// LucidaBrightOT...); a Word processor without them substitutes whatever it has, often a wide
// sans face, and the text runs longer than on the page. Fonts every office machine knows keep
// their name; the others are named by the office family of their kind.

#include <string>

#include "pdf2office/page_model.h"

namespace pdf2office {

// The family to name in the document for r: empty when r names none.
std::string office_font(const run& r);

} // namespace pdf2office

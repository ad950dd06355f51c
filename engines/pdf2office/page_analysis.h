#pragma once
// One page's raw content to its layout: ruled and aligned tables, reading order, paragraphs.

#include "pdf2office/raw_page.h"

namespace pdf2office {

page_layout analyse_page(raw_page raw);

} // namespace pdf2office

#pragma once
// Pages' blocks in reading order as one HTML document (the form text_export.h describes).

#include <string>
#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

std::string html_document(const std::vector<page_layout>& pages);

// Standard base64 with padding, for pictures kept inside the document.
std::string base64(const std::string& bytes);

} // namespace pdf2office

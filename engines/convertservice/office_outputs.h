#pragma once
// PDF to Word, Excel and PowerPoint (100 with formats 7, 8, 9, 10, 12): the PDF-to-office library
// does the work; this maps its results onto the service's codes.

#include <filesystem>
#include <vector>

#include "convertservice/job_result.h"

namespace convertservice {

// `easy_edit`: Word and PowerPoint as flowing text rather than the page's layout; for Excel,
// every page into one worksheet.
job_result pdf_to_office(int format, const std::filesystem::path& input,
                         const std::filesystem::path& output, const std::vector<int>& excluded,
                         bool easy_edit);

} // namespace convertservice

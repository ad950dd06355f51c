#pragma once
// PDF text out: plain text in reading order (11) and HTML (17), pages not excluded, written whole.
// Counting and telling scanned documents apart (104, 107) live here too: all of them read the
// structured text of MuPDF.

#include <filesystem>
#include <vector>

#include "convertservice/job_result.h"

namespace convertservice {

// Plain UTF-8 text, one page after another. A page with several columns is read column by column:
// blocks are grouped into horizontal bands (a block as wide as most of the page is a band of its
// own), each band into columns by their horizontal overlap, columns left to right.
job_result pdf_to_text(const std::filesystem::path& input, const std::vector<int>& excluded,
                       const std::filesystem::path& output);

job_result pdf_to_html(const std::filesystem::path& input, const std::vector<int>& excluded,
                       const std::filesystem::path& output);

// The page count, PAGE_COUNT_PASSWORD or PAGE_COUNT_UNREADABLE (as the value; no message).
job_result pdf_page_count(const std::filesystem::path& input);

// 1 when every page shows images and no text, 0 when not; -1 and -2 as for the page count.
job_result pdf_is_scanned(const std::filesystem::path& input);

} // namespace convertservice

#pragma once
// PDF text out: plain text (11) and HTML (17) of the pages not excluded, written whole, both read
// by the office library (pdf2office/text_export.h) in the editable Word file's reading order.
// Counting and telling scanned documents apart (104, 107) live here too, on MuPDF's structured
// text.

#include <filesystem>
#include <vector>

#include "convertservice/job_result.h"

namespace convertservice {

// Plain UTF-8 text, one page after another, each ending with a form feed; a page with several
// columns is read column by column. A document that does not open or has no page left fails with
// the codes of open_selection; a page that cannot be read with engine_failure.
job_result pdf_to_text(const std::filesystem::path& input, const std::vector<int>& excluded,
                       const std::filesystem::path& output);

// One UTF-8 HTML document: a <div id="pageN"> for each page with its paragraphs, lists, code,
// tables and pictures (PNG inside the file) in the same order as the text.
job_result pdf_to_html(const std::filesystem::path& input, const std::vector<int>& excluded,
                       const std::filesystem::path& output);

// The page count, PAGE_COUNT_PASSWORD or PAGE_COUNT_UNREADABLE (as the value; no message).
job_result pdf_page_count(const std::filesystem::path& input);

// 1 when every page shows images and no text, 0 when not; -1 and -2 as for the page count.
job_result pdf_is_scanned(const std::filesystem::path& input);

} // namespace convertservice

#pragma once
// The pieces of a PDF export request that LibreOfficeKit takes as text. Pure functions.

#include <string>

namespace com2pdf {

// The PDF filter's settings as LibreOfficeKit's JSON filter options: the page range when the
// pages are not 0 and 0 (the whole document), and one page per sheet for workbooks when asked.
// Empty when there is nothing to set.
std::string pdf_filter_options(int first_page, int last_page, bool single_page_sheets);

} // namespace com2pdf

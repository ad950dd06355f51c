#pragma once
// The page count of a PDF file, read in process with MuPDF. Thread-safe: every call uses a MuPDF
// context of its own. Never throws.

#include <filesystem>

namespace backends {

// Result codes besides a count above 0.
inline constexpr int kPageCountUnreadable = -2; // the file cannot be opened or read as a PDF
inline constexpr int kPageCountFailed = -3;     // any other failure (out of memory, no engine)

// The number of pages of the PDF at the native path: above 0, or one of the codes above. A PDF
// that opens but has no pages counts as unreadable. A password does not stop the count: the page
// tree is not encrypted.
int pdf_page_count(const std::filesystem::path& pdf);

} // namespace backends

#pragma once
// Small real PDFs for the PDF tools tests, and qpdf to protect and check them.

#include <filesystem>
#include <string>
#include <vector>

namespace jobs_test {

// A PDF of `pages` pages with a line of text on each and, when asked, an 8x8 picture on the first.
void write_test_pdf(const std::filesystem::path& file, int pages, bool picture = false);

// qpdf: a copy of `plain` protected with the password (AES-256).
bool protect_pdf(const std::filesystem::path& plain, const std::filesystem::path& locked,
                 const std::string& password);
// The page count of a PDF that qpdf finds whole and unprotected; -1 otherwise.
int open_pdf_pages(const std::filesystem::path& pdf, const std::filesystem::path& scratch);

} // namespace jobs_test

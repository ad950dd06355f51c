#pragma once
// Small PDF files made with MuPDF for the page-count tests.

#include <filesystem>
#include <string>

namespace backends_test {

// Writes a PDF of `pages` empty A4 pages (0 gives a document without pages), AES-256 encrypted
// with the user password when one is given. Throws std::runtime_error when MuPDF fails.
void write_pdf(const std::filesystem::path& file, int pages, const std::string& user_password = {});

} // namespace backends_test

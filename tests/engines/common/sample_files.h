#pragma once
// Small files for the MuPDF foundation's tests, written with MuPDF itself.

#include <filesystem>
#include <string>

namespace engine_common_test {

// A PDF of `pages` empty A4 pages, encrypted with AES-256 when `user_password` is not empty.
// Throws std::runtime_error when MuPDF fails.
void write_pdf(const std::filesystem::path& file, int pages, const std::string& user_password = "");

// A 4 x 3 grey PNG image. Throws std::runtime_error when MuPDF fails.
void write_png(const std::filesystem::path& file);

} // namespace engine_common_test

#pragma once
// Test PDFs written with MuPDF: A4 pages of given content, optionally encrypted, and damaged
// copies of them.

#include <filesystem>
#include <string>
#include <vector>

#include "page_content.h"

namespace engines_test {

struct pdf_options {
    std::string user_password; // encrypts with AES-256 when not empty
    std::string owner_password = "owner-of-the-test";
};

// Writes one A4 page for each content, with the resources each uses (see page_content.h).
// Throws std::runtime_error when MuPDF fails.
void write_pdf(const std::filesystem::path& file, const std::vector<page_content>& pages,
               const pdf_options& options = {});

// Writes the first third of a PDF's bytes: a damaged file that has lost its cross-reference
// table and trailer.
void write_truncated_copy(const std::filesystem::path& pdf, const std::filesystem::path& copy);

} // namespace engines_test

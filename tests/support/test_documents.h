#pragma once
// Small documents and programs for tests: a PDF file around objects the test writes, and a
// program run to its end with its output kept or dropped.

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A whole PDF file of the objects, numbered from 1 in order (object 1 is the catalog), with its
// cross-reference table and trailer.
std::string pdf_from_objects(const std::vector<std::string>& objects);

// A PDF of A4 pages, each with its line of 18-point Helvetica text at the top and a few strokes.
std::string text_pages_pdf(const std::vector<std::string>& pages);

// Runs the program (looked up on PATH) with the arguments to its end; standard output goes to
// `output` (none: dropped), standard error is dropped. Its exit code; -1 when it could not start
// or a signal ended it.
int run_program(const std::vector<std::string>& argv, const std::filesystem::path& output = {});

} // namespace test_support

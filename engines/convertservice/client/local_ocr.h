#pragma once
// kalpora-convert --ocr: text recognition on this machine through the helper ocrdoc.exe, the same
// program the workbench runs for Word and Excel recognition. Scanned PDFs reach it as the page
// images the service makes for recognition (function 110: "<page>.jpg" at 300 dpi); JPEG and PNG
// files as they are.
//
// Pure helpers and one blocking run; any thread. Never throws.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace convertservice {

// Whether an --ocr input is taken as a page image (by its extension: .jpg, .jpeg, .png, any
// case) rather than as a PDF.
bool is_page_image(const std::filesystem::path& file);

// The page images the service wrote into `folder` ("1.jpg", "2.jpg", ...), in page order.
std::vector<std::filesystem::path> page_images_in(const std::filesystem::path& folder);

struct OcrRun {
    int exit_code = 0;      // ocrdoc.exe's, when it ended by itself
    bool started = true;    // false: the program could not be started (`error` says why)
    bool crashed = false;   // ended by a signal
    bool timed_out = false; // killed after `timeout`
    std::string error;
};

// Runs `program` (ocrdoc.exe) on the pages and waits for it, at most `timeout`, after which it is
// killed. Every path must be one the GBK text of the process layer can carry (carriable()).
OcrRun run_ocrdoc(const std::filesystem::path& program, const std::string& kind,
                  const std::filesystem::path& output, bool one_sheet,
                  const std::vector<std::filesystem::path>& pages,
                  std::chrono::milliseconds timeout);

// The failure line's words for a run that did not write its output; empty for a success.
std::string ocr_failure_words(const OcrRun& run);

} // namespace convertservice

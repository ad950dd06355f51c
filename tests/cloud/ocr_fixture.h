#pragma once
// Shared parts of the recognition tests: the real conversion service (one per test program,
// under socket, semaphore and process names of its own, so that other tests and a running
// workbench neither reach nor end it), a stand-in service that answers late, test pictures, and
// stand-in helper programs.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "service_link/aspose_service.h"
#include "support/temp_dir.h"

namespace ocr_testing {

// The real convertservice.exe, started on first use and ended when the test program ends.
CAsposeService& real_service();

// A stand-in service (tests/support/fake_service) that answers every page-image request only
// after `delay_ms`, with success and the message "1,". Started and ready on return.
struct late_service {
    explicit late_service(int delay_ms);
    ~late_service();
    test_support::temp_dir folder;
    std::unique_ptr<CAsposeService> service;
};

// A grey PNG with the lines printed on it in DejaVu Sans, 28 pt at 150 dpi.
void write_text_png(const std::filesystem::path& png, const std::vector<std::string>& lines);
// The width and height that a PNG's header gives.
std::pair<int, int> png_size(const std::filesystem::path& png);
// A PDF of `pages` A4 pages, each with one line of text.
void write_text_pdf(const std::filesystem::path& pdf, int pages);

// Writes an executable shell script `name` into `folder` (a helper stand-in).
void write_script(const std::filesystem::path& folder, const std::string& name,
                  const std::string& body);

// Upper-case hexadecimal MD5 of a file's bytes, computed apart from the program's own digest.
std::string md5_hex(const std::filesystem::path& file);

} // namespace ocr_testing

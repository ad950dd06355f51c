#pragma once
// One ocrdoc run: page images recognised on this machine, one page per worker thread and one
// reader per worker, pages in parallel; the recognised lines and the ruling lines of each page
// turned into the PDF-to-office layout model; the document written whole or not at all.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ocrdoc/office_output.h"
#include "ocrdoc/pix_handle.h"
#include "ocrdoc/scanned_page.h"
#include "recognition/recognition.h"

namespace ocrdoc {

// Exit codes of ocrdoc.exe (the same meanings as ocrtxt.exe's).
enum ExitCode : int {
    kDone = 0,
    kWrongArguments = 1,
    kUnreadable = 2,        // a page image cannot be read, or is too large
    kNoEngine = 3,          // the recognition engine or its models are not installed
    kRecognitionFailed = 4, // the engine failed on a page
    kCannotWrite = 5,       // the output cannot be written (its folder, the disk)
    kFailed = 6,            // anything else: no memory, the document cannot be built
};

struct OcrRequest {
    OutputKind kind = OutputKind::docx;
    std::filesystem::path output;
    bool one_sheet = false;
    std::vector<std::filesystem::path> pages; // page images in page order
    unsigned workers = 0;                     // 0: one per processor, at most one per page
    // automatic: per page, PP-OCRv4 for Chinese and mixed pages, Tesseract for the rest.
    recognition::Engine engine = recognition::Engine::automatic;
};

// Reads one prepared page; the default uses the engines of engines/recognition. Tests give
// their own. Called on worker threads, one call at a time per thread; returns the exit code of
// a failure, with `page.lines` filled on success.
struct PageRecogniser {
    virtual ~PageRecogniser() = default;
    virtual int read(Pix* gray, ScannedPage& page, std::string& error) = 0;
    // A table cell of the page read last, read alone.
    virtual int read_cell(Pix* cell, ScannedPage& lines, std::string& error) {
        return read(cell, lines, error);
    }
};
using RecogniserMaker = std::function<std::unique_ptr<PageRecogniser>()>;

// The run; `error` gets a line for standard error on failure. Never throws.
int run_ocr(const OcrRequest& request, std::string& error, const RecogniserMaker& make = {});

// The recogniser of engines/recognition with the engine given.
std::unique_ptr<PageRecogniser> engine_recogniser(recognition::Engine engine);

// One page image read, levelled, its ruling lines found and its text recognised (for tests and
// the benchmarks). Returns an exit code.
int scan_page(const std::filesystem::path& image, PageRecogniser& reader, ScannedPage& page,
              std::string& error);

} // namespace ocrdoc

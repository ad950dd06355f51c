#pragma once
// One ocrtxt run: recognise the text of an image, or of the pages of a scanned PDF that are not
// left out, and write it as a UTF-8 text file, whole or not at all. PDF pages are rendered at
// 300 dpi and recognised in parallel, one page per worker thread and one page reader (Tesseract,
// and a PP-OCRv4 recogniser when the engine choice needs one) per worker.

#include <filesystem>
#include <set>

#include "recognition/recognition.h"

namespace ocrtxt {

// Exit codes of ocrtxt.exe.
enum exit_code {
    kDone = 0,
    kWrongArguments = 1,
    kUnreadable = 2, // the image or PDF cannot be read
    kNoModels = 3,   // the chosen engine's models or programs are missing
    kRecognitionFailed = 4,
    kCannotWrite = 5,
    kFailed = 6, // anything else
};

struct ocr_request {
    std::filesystem::path source;
    std::filesystem::path output;
    bool image = true;      // an image; otherwise a PDF
    std::set<int> excluded; // 1-based PDF pages to leave out
    unsigned workers = 0;   // PDF worker threads; 0: one per processor
    recognition::Engine engine = recognition::Engine::automatic;
};

exit_code run_ocr(const ocr_request& request);

} // namespace ocrtxt

// ocrdoc.exe <docx|xlsx> <output path> <one_sheet 0|1> <page image> [<page image> ...]
//
// Recognises the text of page images (JPEG or PNG, in page order) on this machine and writes a
// Word document with flowing paragraphs, headings and tables, or an Excel workbook with the
// pages' tables in cells (one worksheet for all pages with 1, one per page with 0). "txt" gives
// the text in reading order. The output is written whole or not at all. Exit codes: ocr_job.h,
// README.md.
//
// KALPORA_OCR_ENGINE chooses the engine as for ocrtxt.exe: "automatic" (the default: per page,
// PP-OCRv4 for Chinese and mixed pages and Tesseract for the rest), "tesseract" or "ppocr".
#include <cstdlib>
#include <iostream>
#include <optional>

#include "common/engine_args.h"
#include "ocrdoc/ocr_job.h"
#include "recognition/program_start.h"

int main(int argc, char** argv) {
    if (argc < 5)
        return ocrdoc::kWrongArguments;
    const auto kind = ocrdoc::parse_output_kind(argv[1]);
    const auto one_sheet = engine::parse_int(argv[3]);
    if (!kind || !one_sheet || (*one_sheet != 0 && *one_sheet != 1) || argv[2][0] == '\0')
        return ocrdoc::kWrongArguments;
    const auto engine = recognition::engine_from_environment();
    if (!engine) {
        std::cerr << "ocrdoc: KALPORA_OCR_ENGINE is not automatic, tesseract or ppocr\n";
        return ocrdoc::kWrongArguments;
    }
    recognition::limit_openmp_threads(argv);
    ocrdoc::OcrRequest request;
    request.engine = *engine;
    request.kind = *kind;
    request.output = argv[2];
    request.one_sheet = *one_sheet == 1;
    request.pages.assign(argv + 4, argv + argc);
    std::string error;
    const int code = ocrdoc::run_ocr(request, error);
    if (code != ocrdoc::kDone)
        std::cerr << "ocrdoc: " << error << "\n";
    return code;
}

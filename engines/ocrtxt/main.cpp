// ocrtxt.exe <source> <output text file> <work folder> <excluded pages> <1 image | 0 PDF>
//
// Recognises the text of an image, or of a scanned PDF's pages that are not left out ("null", or
// page numbers each followed by a comma: "1,2,9,"), and writes it as UTF-8 text. The work folder
// is accepted for compatibility; pages are rendered in memory. Exit codes: see ocr_job.h.
//
// KALPORA_OCR_ENGINE chooses the engine: "automatic" (the default: per page, PP-OCRv4 for Chinese
// and mixed pages and Tesseract for the rest), "tesseract" or "ppocr".
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/engine_args.h"
#include "ocrtxt/excluded_pages.h"
#include "ocrtxt/ocr_job.h"
#include "recognition/program_start.h"

int main(int argc, char** argv) {
    recognition::limit_openmp_threads(argv);
    if (argc != 6)
        return ocrtxt::kWrongArguments;
    const auto kind = engine::parse_int(argv[5]);
    const auto excluded = ocrtxt::parse_excluded_pages(argv[4]);
    if (!kind || (*kind != 0 && *kind != 1) || !excluded)
        return ocrtxt::kWrongArguments;
    const auto engine = recognition::engine_from_environment();
    if (!engine) {
        std::fputs("ocrtxt: KALPORA_OCR_ENGINE is not automatic, tesseract or ppocr\n", stderr);
        return ocrtxt::kWrongArguments;
    }
    ocrtxt::ocr_request request;
    request.source = argv[1];
    request.output = argv[2];
    request.image = *kind == 1;
    request.excluded = *excluded;
    request.engine = *engine;
    return ocrtxt::run_ocr(request);
}

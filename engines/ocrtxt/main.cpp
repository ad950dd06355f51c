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
#include <unistd.h>

#include "common/engine_args.h"
#include "ocrtxt/excluded_pages.h"
#include "ocrtxt/ocr_job.h"

namespace {

// Tesseract parallelises inside a page with OpenMP, which costs more than it gains when pages
// already run in parallel. OpenMP reads its limit once, when the library loads, so the program
// sets it and starts itself again.
void limit_openmp_threads(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT") != nullptr)
        return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execv("/proc/self/exe", argv);
    // Could not start again: carry on with OpenMP's own threading.
}

std::optional<recognition::Engine> chosen_engine() {
    const char* name = std::getenv("KALPORA_OCR_ENGINE");
    if (name == nullptr || *name == '\0')
        return recognition::Engine::automatic;
    return recognition::parse_engine(name);
}

} // namespace

int main(int argc, char** argv) {
    limit_openmp_threads(argv);
    if (argc != 6)
        return ocrtxt::kWrongArguments;
    const auto kind = engine::parse_int(argv[5]);
    const auto excluded = ocrtxt::parse_excluded_pages(argv[4]);
    if (!kind || (*kind != 0 && *kind != 1) || !excluded)
        return ocrtxt::kWrongArguments;
    const auto engine = chosen_engine();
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

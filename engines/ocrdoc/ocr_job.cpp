/*
 * Runs one job: worker threads take page indexes from a shared counter, each with its own
 * recogniser, and scan_page loads, prepares and recognises a page, cuts its lines at vertical
 * rules and rereads doubtful table cells. The first failure stops further pages from being taken,
 * and only when every page succeeded are the pages laid out and the document written.
 * EngineRecogniser adapts the recognition library's reader to this, remembering which engine read
 * the page so that its cells can go to the same engine.
 */
#include "ocrdoc/ocr_job.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "ocrdoc/cell_rereading.h"
#include "ocrdoc/line_cutting.h"
#include "ocrdoc/page_image.h"
#include "ocrdoc/scanned_layout.h"
#include "recognition/recognition.h"

namespace ocrdoc {
namespace {

int exit_code_of(recognition::FailureKind kind) {
    switch (kind) {
    case recognition::FailureKind::unreadable:
        return kUnreadable;
    case recognition::FailureKind::engine_missing:
        return kNoEngine;
    case recognition::FailureKind::engine_failed:
        // engine_failed falls through to the code below, as would any kind not listed.
        break;
    }
    return kRecognitionFailed;
}

recognition::GrayImage gray_image_of(Pix* gray, double dpi) {
    recognition::GrayImage image;
    image.width = static_cast<int>(pixGetWidth(gray));
    image.height = static_cast<int>(pixGetHeight(gray));
    // The copy is tightly packed, one byte per pixel, while Leptonica rows are padded to whole
    // 32-bit words, so each row is found through its own word offset.
    image.stride = image.width;
    // Rounded to nearest: 299.6 dpi becomes 300.
    image.dpi = static_cast<int>(dpi + 0.5);
    image.pixels = std::make_unique<unsigned char[]>(static_cast<size_t>(image.stride) *
                                                     static_cast<size_t>(image.height));
    const l_uint32* data = pixGetData(gray);
    const int words = pixGetWpl(gray);
    for (int y = 0; y < image.height; ++y) {
        const l_uint32* row = data + static_cast<ptrdiff_t>(y) * words;
        unsigned char* out = image.pixels.get() + static_cast<ptrdiff_t>(y) * image.stride;
        for (int x = 0; x < image.width; ++x)
            out[x] = static_cast<unsigned char>(GET_DATA_BYTE(row, x));
    }
    return image;
}

// The engines of engines/recognition. A cell is read by the engine that read its page: with the
// automatic choice, a page read by Tesseract has its cells read by Tesseract, without asking the
// PP-OCRv4 recogniser again whether each cell is Chinese.
class EngineRecogniser : public PageRecogniser {
public:
    explicit EngineRecogniser(recognition::Engine engine)
        : engine_(engine), reader_(options_for(engine)) {}

    int read(Pix* gray, ScannedPage& page, std::string& error) override {
        return read_with(reader_, gray, page, error, &page_engine_);
    }

    int read_cell(Pix* cell, ScannedPage& lines, std::string& error) override {
        // Only an automatic engine whose last page went to Tesseract gets a separate Tesseract
        // reader for cells; every other case reads the cell with the page's own reader. This
        // relies on read having been called for the page first, as scan_page does; before any
        // page, page_engine_ holds Tesseract.
        if (engine_ != recognition::Engine::automatic ||
            page_engine_ != recognition::Engine::tesseract)
            return read_with(reader_, cell, lines, error, nullptr);
        if (!tesseract_)
            tesseract_ = std::make_unique<recognition::PageReader>(
                options_for(recognition::Engine::tesseract));
        return read_with(*tesseract_, cell, lines, error, nullptr);
    }

private:
    static recognition::ReaderOptions options_for(recognition::Engine engine) {
        recognition::ReaderOptions options;
        options.engine = engine;
        return options;
    }

    static int read_with(recognition::PageReader& reader, Pix* gray, ScannedPage& page,
                         std::string& error, recognition::Engine* used) {
        // The image's dpi comes from page.dpi, so callers set it before reading; recognised lines
        // are appended to page.lines, not put in place of them.
        auto result = reader.read(gray_image_of(gray, page.dpi));
        if (!result) {
            error = result.error();
            return exit_code_of(result.failure().kind);
        }
        // Only page reads record the engine used; cell reads pass null so they leave it unchanged.
        if (used != nullptr)
            *used = result.value().engine;
        for (auto& l : result.value().lines)
            page.lines.push_back(
                {std::move(l.text), {l.left, l.top, l.right, l.bottom}, l.confidence});
        return kDone;
    }

    const recognition::Engine engine_;
    recognition::PageReader reader_;
    std::unique_ptr<recognition::PageReader> tesseract_; // made for the first cell that needs it
    recognition::Engine page_engine_ = recognition::Engine::tesseract;
};

// Shared by the workers of one run: the next page to take, the pages, the first failure.
struct Work {
    const OcrRequest* request = nullptr;
    const RecogniserMaker* make = nullptr;
    std::vector<ScannedPage> pages;
    // Each fetch-and-increment hands out a distinct page index, so no page is read twice.
    std::atomic<size_t> next{0};
    std::mutex mutex; // guards failure and error
    int failure = kDone;
    std::string error;

    void fail(int code, const std::string& why) {
        std::lock_guard lock(mutex);
        if (failure == kDone) {
            failure = code;
            error = why;
        }
    }
    // Checked before each page is taken: after a failure, workers finish their current page and
    // take no more.
    bool failed() {
        std::lock_guard lock(mutex);
        return failure != kDone;
    }
};

void worker(Work& work) {
    try {
        // An empty maker gives the default recogniser for the request's engine; each thread makes
        // its own.
        auto reader = *work.make ? (*work.make)() : engine_recogniser(work.request->engine);
        for (size_t i = work.next++; i < work.pages.size() && !work.failed(); i = work.next++) {
            std::string error;
            // Page numbers start at 1.
            work.pages[i].number = static_cast<int>(i) + 1;
            if (const int code = scan_page(work.request->pages[i], *reader, work.pages[i], error))
                work.fail(code, error);
        }
    } catch (const std::bad_alloc&) {
        work.fail(kFailed, "out of memory");
    } catch (const std::exception& e) {
        work.fail(kFailed, e.what());
    }
}

int exit_code_of(const WriteResult& written) {
    switch (written.outcome) {
    case WriteOutcome::written:
        return kDone;
    case WriteOutcome::cannot_write:
        return kCannotWrite;
    case WriteOutcome::cannot_build:
        break;
    }
    return kFailed;
}

int run(const OcrRequest& request, std::string& error, const RecogniserMaker& make) {
    Work work;
    work.request = &request;
    work.make = &make;
    work.pages.resize(request.pages.size());
    // hardware_concurrency may report 0; the clamp raises that to 1 and caps workers at the page
    // count: with 8 processors and 3 pages, 3 workers, two new threads and the calling one.
    unsigned workers = request.workers ? request.workers : std::thread::hardware_concurrency();
    workers = std::clamp<unsigned>(workers, 1, static_cast<unsigned>(request.pages.size()));
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i) {
        try {
            threads.emplace_back(worker, std::ref(work));
        } catch (const std::system_error&) {
            break; // the threads made so far, and this one, share the pages
        }
    }
    // The calling thread is a worker too, so a single worker needs no extra thread.
    worker(work);
    for (auto& t : threads)
        t.join();
    // Read without the lock because every other worker has been joined.
    if (work.failure != kDone) {
        error = work.error;
        return work.failure;
    }
    const auto written =
        write_output(layout_of(work.pages), request.kind, request.one_sheet, request.output);
    error = written.message;
    return exit_code_of(written);
}

} // namespace

int scan_page(const std::filesystem::path& image, PageRecogniser& reader, ScannedPage& page,
              std::string& error) {
    auto read = read_page_image(image, error);
    if (!read)
        return kUnreadable;
    auto prepared = prepare_page(std::move(*read));
    page.dpi = prepared.dpi;
    page.width = static_cast<int>(pixGetWidth(prepared.gray.get()));
    page.height = static_cast<int>(pixGetHeight(prepared.gray.get()));
    page.rules = std::move(prepared.rules.lines);
    // dpi, size and rules are set before reading because the reader and the steps after it use
    // them.
    if (const int code = reader.read(prepared.gray.get(), page, error))
        return code;
    // Cutting comes before the cell check because that check places each line by its box centre; a
    // line still spanning several cells would count only for the cell holding its centre.
    cut_lines_at_rules(prepared.gray.get(), page);
    return reread_doubtful_cells(
        prepared.gray.get(), page,
        [&reader](Pix* cell, ScannedPage& lines, std::string& why) {
            return reader.read_cell(cell, lines, why);
        },
        error);
}

std::unique_ptr<PageRecogniser> engine_recogniser(recognition::Engine engine) {
    return std::make_unique<EngineRecogniser>(engine);
}

int run_ocr(const OcrRequest& request, std::string& error, const RecogniserMaker& make) {
    error.clear();
    // Needed before run: with no pages the clamp there would get a lower bound above its upper
    // bound.
    if (request.pages.empty()) {
        error = "no page image given";
        return kWrongArguments;
    }
    try {
        return run(request, error, make);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    }
    return kFailed;
}

} // namespace ocrdoc

/*
 * Runs one recognition job and maps each outcome to an exit code. An image is read once by a
 * single page reader. A PDF's kept pages are shared among worker threads, each with its own opened
 * document and reader. Workers take indexes from an atomic counter and store each text in that
 * page's slot, so the output keeps document order however the pages finish. The first failure is
 * recorded once and stops workers from taking further pages. Only when nothing failed are the
 * texts joined and the file written.
 */
#include "ocrtxt/ocr_job.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "common/whole_file.h"
#include "ocrtxt/page_text.h"
#include "ocrtxt/pdf_pages.h"
#include "recognition/recognition.h"

namespace ocrtxt {
namespace {

constexpr int kRenderDpi = 300;

exit_code write_text(const std::filesystem::path& output, const std::string& text) {
    return engine::write_whole_file(output, text) ? kDone : kCannotWrite;
}

recognition::ReaderOptions reader_options(const ocr_request& request) {
    recognition::ReaderOptions options;
    options.engine = request.engine;
    return options;
}

// The exit code of a page that could not be read; the reason goes to standard error.
exit_code failure_code(const recognition::ReadResult& result) {
    std::fprintf(stderr, "ocrtxt: %s\n", result.error().c_str());
    // engine_failed leaves the switch and ends in kRecognitionFailed below.
    switch (result.failure().kind) {
    case recognition::FailureKind::unreadable:
        return kUnreadable;
    case recognition::FailureKind::engine_missing:
        return kNoModels;
    case recognition::FailureKind::engine_failed:
        break;
    }
    return kRecognitionFailed;
}

exit_code image_to_text(const ocr_request& request) {
    recognition::PageReader reader(reader_options(request));
    const auto result = reader.read(request.source);
    if (!result)
        return failure_code(result);
    return write_text(request.output, page_text(result.value()));
}

// Shared by the workers of one PDF: the next page to take, the texts, the first failure.
struct pdf_work {
    const ocr_request* request = nullptr;
    std::vector<int> pages; // 0-based indexes, in document order
    std::vector<std::string> texts;
    std::atomic<size_t> next{0};
    std::atomic<int> failure{kDone};

    void fail(exit_code code) {
        int expected = kDone;
        // Succeeds only while failure still holds kDone, so the first recorded code wins and later
        // ones are dropped.
        failure.compare_exchange_strong(expected, code);
    }
};

void pdf_worker(pdf_work& work) {
    try {
        const auto document = pdf_pages::open(work.request->source);
        if (!document)
            return work.fail(kUnreadable);
        recognition::PageReader reader(reader_options(*work.request));
        // work.next++ hands each index to exactly one thread. A worker checks for failure before
        // taking each page, so pages already in progress on other threads still finish.
        for (size_t i = work.next++; i < work.pages.size() && work.failure == kDone;
             i = work.next++) {
            const auto image = document->render(work.pages[i], kRenderDpi);
            if (!image)
                return work.fail(kUnreadable);
            const auto result = reader.read(*image);
            if (!result)
                return work.fail(failure_code(result));
            work.texts[i] = page_text(result.value());
        }
    } catch (const std::exception&) {
        // Catching here keeps the exception inside the thread, since one escaping a std::thread's
        // function calls std::terminate.
        work.fail(kFailed);
    }
}

// The processors this process may run on (taskset, cgroups' cpusets), not all the machine has.
unsigned usable_processors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // hardware_concurrency may return 0, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

exit_code pdf_to_text(const ocr_request& request) {
    const auto document = pdf_pages::open(request.source);
    if (!document || document->count() == 0) // a file repaired to no pages is damaged
        return kUnreadable;
    pdf_work work;
    work.request = &request;
    for (int index = 0; index < document->count(); ++index)
        if (!request.excluded.contains(index + 1))
            work.pages.push_back(index);
    work.texts.resize(work.pages.size());

    const unsigned processors = usable_processors();
    // Example: 8 usable processors, 3 kept pages, workers 0 gives min(8, 3) = 3 workers. With
    // every page excluded there are 0 workers, and an empty file is written.
    const auto workers =
        std::min<size_t>(request.workers ? request.workers : processors, work.pages.size());
    std::vector<std::thread> threads;
    for (size_t i = 1; i < workers; ++i)
        threads.emplace_back([&work] { pdf_worker(work); });
    // The calling thread is itself one of the workers, so only workers − 1 threads are started
    // above.
    if (workers > 0)
        pdf_worker(work);
    for (auto& thread : threads)
        thread.join();
    // Checked only after every thread has joined, so no worker is still writing texts when the
    // result is read.
    if (work.failure != kDone)
        return static_cast<exit_code>(work.failure.load());

    std::string text;
    for (const auto& page : work.texts) {
        if (!text.empty())
            text += '\n'; // a blank line between pages
        text += page;
    }
    return write_text(request.output, text);
}

} // namespace

exit_code run_ocr(const ocr_request& request) {
    try {
        return request.image ? image_to_text(request) : pdf_to_text(request);
    } catch (const std::exception&) {
        return kFailed;
    }
}

} // namespace ocrtxt

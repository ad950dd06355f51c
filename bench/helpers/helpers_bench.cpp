// What a helper job costs the workbench besides the helper's own work: starting and reaping a
// process, handing a task to a pool thread and back, and counting the pages of a PDF.
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "backends/pdf_page_count.h"
#include "backends/process_thread_pool.h"
#include "platform/child_process.h"

namespace {

// Each iteration pays for starting `/bin/true` with no arguments and waiting for it to end, so the
// figure is the cost of starting and reaping a process, not of any work done inside it.
void BM_StartAndWaitForAProcess(benchmark::State& state) {
    for (auto _ : state) {
        auto child = platform::child_process::start("/bin/true", {});
        // Passing the result of `wait()` to DoNotOptimize keeps the compiler from treating the
        // call's result as unused and dropping it.
        benchmark::DoNotOptimize(child->wait());
    }
}
BENCHMARK(BM_StartAndWaitForAProcess)->Unit(benchmark::kMicrosecond);

void BM_PoolTaskRoundTrip(benchmark::State& state) {
    // The benchmark's argument is the pool's thread count; it is registered with 1 and with 4.
    backends::CProcessThreadPool pool(static_cast<int>(state.range(0)));
    std::mutex mutex;
    std::condition_variable done;
    for (auto _ : state) {
        // Reset on every iteration and only touched under `mutex`, so each round trip waits for
        // its own task.
        bool finished = false;
        pool.add_task({[&] {
                           std::lock_guard lock(mutex);
                           finished = true;
                           done.notify_one();
                       },
                       1});
        std::unique_lock lock(mutex);
        // The predicate form matters: if the pool thread runs the task before this wait begins,
        // `finished` is already true and the wait returns at once instead of missing the
        // notification.
        done.wait(lock, [&] { return finished; });
    }
}
BENCHMARK(BM_PoolTaskRoundTrip)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// A PDF of empty pages with a correct cross-reference table.
std::filesystem::path make_pdf(int pages) {
    // Object numbers follow vector order: 1 is this catalog, 2 the page tree and 3 onward the
    // pages, so with pages = 2 the kids are "3 0 R 4 0 R ".
    std::vector<std::string> objects{"<</Type/Catalog/Pages 2 0 R>>"};
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<</Type/Pages/Count " + std::to_string(pages) + "/Kids[" + kids + "]>>");
    for (int i = 0; i < pages; ++i)
        objects.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The byte offset is taken before the object is appended, so it points at the object's "N
        // 0 obj" line, as each cross-reference entry requires.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    // Entry 0 is the free-list head, so the table holds one more entry than there are objects:
    // with 10 pages there are 12 objects and the header reads "0 13".
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        // Each entry is 20 bytes (ten-digit offset, space, five-digit generation, space, "n",
        // space, newline); 24 bytes hold that plus the terminating null.
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    // The process id and the page count in the name keep two benchmark processes, and the two page
    // counts, from writing the same file.
    const auto file =
        std::filesystem::temp_directory_path() /
        ("kalpora-bench-" + std::to_string(::getpid()) + "-" + std::to_string(pages) + ".pdf");
    std::ofstream(file, std::ios::binary) << pdf;
    return file;
}

void BM_PdfPageCount(benchmark::State& state) {
    // The PDF is written once, outside the timed loop, so only the page counting is measured.
    const auto file = make_pdf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(backends::pdf_page_count(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_PdfPageCount)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

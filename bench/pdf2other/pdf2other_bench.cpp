// The PDF-to-other page under load, on Qt's offscreen screen, with a private real conversion
// service (its own sockets and ready semaphore):
//   pdf2other_bench [--files 500] [--batch 20] [--pages 10] [--rounds 2]
// 1. adds `files` PDFs (1 to 10 pages) at once, as a drop does: the time until every row is in
//    the list and on the screen, the time until every page count has arrived, and, while they
//    arrive, how long the user-interface thread works between two waits (busy_probe.h);
// 2. converts `batch` PDFs of `pages` pages to Word (DOCX, keep layout) through the page, and the
//    same `batch` requests sent to the service alone; `rounds` times each, alternating.
#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "busy_probe.h"
#include "foundation/install_settings.h"
#include "jobs/pdf2other_tab.h"
#include "pdf_writer.h"
#include "platform/encoding.h"
#include "service_link/aspose_service.h"
#include "toolkit/qt/qt_backend.h"
#include "toolkit/skin_archive.h"
#include "toolkit/ui_loop.h"
#include "toolkit/window_impl_base.h"

namespace fs = std::filesystem;
using bench_clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Defaults used when a flag is not given.
struct options {
    int files = 500;
    int batch = 20;
    int pages = 10;
    int rounds = 2;
};

// Reads the arguments as flag and value pairs; an unknown flag is skipped together with its value,
// a trailing flag with no value is ignored, and a value that is not a number becomes 0 through
// atoi.
options parse(int argc, char** argv) {
    options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--files") == 0)
            o.files = value;
        else if (std::strcmp(argv[i], "--batch") == 0)
            o.batch = value;
        else if (std::strcmp(argv[i], "--pages") == 0)
            o.pages = value;
        else if (std::strcmp(argv[i], "--rounds") == 0)
            o.rounds = value;
    }
    return o;
}

double ms_since(bench_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
}

// Two passes over the Qt event queue, so events posted while handling the first pass are also
// processed.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Runs the loop until the condition holds (looked at every 5 ms); false after the deadline.
bool run_until(const std::function<bool()>& condition, std::chrono::seconds deadline) {
    const auto until = bench_clock::now() + deadline;
    auto& loop = toolkit::ui_loop::instance();
    // The empty 5 ms timer wakes the loop, so the condition and the deadline are checked again
    // even when no other event arrives.
    const auto id = loop.start_timer(5ms, [] {});
    loop.run([&] { return condition() || bench_clock::now() > until; });
    loop.stop_timer(id);
    // The condition is checked once more, so false means the loop ended on the deadline.
    return condition();
}

// A page of text and lines, as a typical report page.
engines_test::page_content report_page(int n) {
    engines_test::page_content page;
    page.text(72, 80, 18, "Quarterly report, page " + std::to_string(n), "F2");
    // Thirty lines, 20 apart, from y = 130 to y = 710.
    for (int line = 0; line < 30; ++line) {
        page.text(72, 130 + line * 20, 11,
                  "Line " + std::to_string(line) +
                      ": figures for the region, the month and the product are shown here.");
    }
    page.rect(72, 760, 450, 40).hline(72, 522, 780);
    return page;
}

std::vector<std::string> write_pdfs(const fs::path& folder, int count, int max_pages,
                                    const char* stem) {
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // Page counts cycle from 1 to max_pages: with 10, file 0 has 1 page, file 9 has 10 and
        // file 10 has 1 again; max_pages of 1 or less gives one page each.
        const int pages = max_pages <= 1 ? 1 : 1 + i % max_pages;
        std::vector<engines_test::page_content> content;
        for (int p = 1; p <= pages; ++p)
            content.push_back(report_page(p));
        const fs::path file = folder / (std::string(stem) + std::to_string(i) + ".pdf");
        engines_test::write_pdf(file, content);
        // The paths are returned in the GBK form that the page and the service take.
        paths.push_back(platform::gbk_path(file));
    }
    return paths;
}

// Every prompt answers 1 at once, so no dialog ever waits for a user during the measurement.
class quiet_dialogs final : public jobs::TabDialogs {
public:
    int hint(const std::string&) override { return 1; }
    int clear_list() override { return 1; }
    int encrypted_files(const std::vector<std::string>&) override { return 1; }
    int ocr_page_over(const std::vector<std::string>&) override { return 1; }
    int finished(const std::string&, const std::string&, bool) override { return 1; }
    void module_init() override {}
};

class host_window : public toolkit::WindowImplBase {
public:
    host_window(CAsposeService& service, boost::asio::io_context& timers, jobs::TabDialogs& d)
        : service_(service), timers_(timers), dialogs_(d) {}
    std::string GetWindowClassName() const override { return "Pdf2OtherBench"; }
    std::string GetSkinFile() override { return "pdf2other_bench.xml"; }
    // The host skin names a PDFToOtherTab control; building it here puts the page in the window
    // and keeps a pointer in `tab`, while the returned unique_ptr passes ownership to the caller.
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view name) override {
        if (name != "PDFToOtherTab")
            return nullptr;
        auto page = std::make_unique<CPdf2OtherTab>(service_, timers_, dialogs_, *this,
                                                    jobs::s_pdf2other_setup{});
        tab = page.get();
        return page;
    }
    CPdf2OtherTab* tab = nullptr;

private:
    CAsposeService& service_;
    boost::asio::io_context& timers_;
    jobs::TabDialogs& dialogs_;
};

// A wrapper script starts the service with its own socket folder and a ready-event name that
// includes this process id, so it shares nothing with another service; returns null when it is not
// ready within 70 s.
std::unique_ptr<CAsposeService> start_service(const fs::path& folder) {
    fs::create_directories(folder / "s");
    const std::string ready = "/kalpora-p2o-bench-" + std::to_string(::getpid());
    const fs::path wrapper = folder / "service.sh";
    std::FILE* out = std::fopen(wrapper.c_str(), "w");
    std::fprintf(out, "#!/bin/sh\nexec '%s' --sockets '%s' --ready-event '%s'\n", SERVICE_PATH,
                 (folder / "s").c_str(), ready.c_str());
    std::fclose(out);
    // owner_all includes the execute bit the script needs to be run.
    fs::permissions(wrapper, fs::perms::owner_all);
    s_service_config config;
    const std::string sockets = platform::gbk_path(folder / "s") + "/";
    config.result_pipe = sockets + kResultPipeName;
    config.request_pipe = sockets + kRequestPipeName;
    config.ready_event = ready;
    config.service_path = platform::gbk_path(wrapper);
    auto service = std::make_unique<CAsposeService>(config);
    service->init();
    if (!service->wait_ready(70s))
        return nullptr;
    return service;
}

// The service alone: every request at once, then the wait for every final result.
double service_alone(CAsposeService& service, const std::vector<std::string>& inputs,
                     const fs::path& out) {
    fs::create_directories(out);
    std::mutex mutex;
    std::condition_variable done;
    int finals = 0;
    int failures = 0;
    int owner = 0;
    // The address of the local `owner` serves as the listener key and as the tag on every request;
    // only final results are counted and progress results are ignored.
    service.register_listener(&owner, [&](S_RPC_RESULT& r) {
        if (r.iKind != kFinalResult)
            return;
        const std::lock_guard lock(mutex);
        ++finals;
        failures += r.iReturnValue != 0 ? 1 : 0;
        done.notify_all();
    });
    const auto start = bench_clock::now();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string output =
            platform::gbk_path(out / ("alone" + std::to_string(i) + ".docx"));
        service.pdf_to_other(FORMAT_DOCX, inputs[i], output, {}, {}, static_cast<int>(i), &owner);
    }
    std::unique_lock lock(mutex);
    // Waits until every request has a final result, or until 600 s have passed.
    done.wait_for(lock, 600s, [&] { return finals == static_cast<int>(inputs.size()); });
    const double ms = ms_since(start);
    // The lock is released before unregistering, because the listener itself locks the same mutex.
    lock.unlock();
    service.unregister_listener(&owner);
    if (failures > 0)
        std::printf("  (service alone: %d failures)\n", failures);
    return ms;
}

// The same inputs through the page: added, all ticked, converted; until the batch has ended.
double through_page(CPdf2OtherTab& tab, const std::vector<std::string>& inputs) {
    auto& jobs = *tab.jobs();
    // Clearing first keeps the earlier round's rows out of this batch's checks.
    jobs.clear();
    tab.add_files(inputs);
    // A page count of 0 means the row has not been counted yet; the conversion starts only after
    // every row has one, so counting is not timed.
    run_until(
        [&] {
            for (const auto& item : jobs.list().items())
                if (item->page_count == 0)
                    return false;
            return true;
        },
        120s);
    const auto start = bench_clock::now();
    // The timed part starts here: converting every checked row until no job is running.
    jobs.start_checked();
    run_until([&] { return jobs.running_jobs() == 0; }, 600s);
    const double ms = ms_since(start);
    int failed = 0;
    for (const auto& item : jobs.list().items())
        failed += item->succeeded ? 0 : 1;
    if (failed > 0)
        std::printf("  (through the page: %d not converted)\n", failed);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    // Defaults to Qt's offscreen platform unless the caller has chosen one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Makes Qt use its own event dispatcher instead of the GLib one.
    qputenv("QT_NO_GLIB", "1");
    const options o = parse(argc, argv);
    // Line buffering makes each result line appear as soon as it is printed, even when the output
    // goes to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    auto settings = foundation::install_settings();
    settings.usage_reports = false;
    foundation::replace_install_settings(settings);

    // mkdtemp replaces the XXXXXX in place and creates a unique folder, which is why the pattern
    // is a writable array.
    char pattern[] = "/tmp/pdf2other-bench-XXXXXX";
    const fs::path work = ::mkdtemp(pattern);
    std::printf("writing %d + %d PDFs in %s\n", o.files, o.batch, work.c_str());
    const auto many = write_pdfs(work / "many", o.files, 10, "report-");
    // A max_pages of -1 gives one page per file; the loop below writes each of these files again
    // with `pages` pages.
    const auto batch = write_pdfs(work / "batch", o.batch, -1, "ten-");
    // The batch's PDFs have `pages` pages each.
    for (std::size_t i = 0; i < batch.size(); ++i) {
        std::vector<engines_test::page_content> content;
        for (int p = 1; p <= o.pages; ++p)
            content.push_back(report_page(p));
        engines_test::write_pdf(platform::native_path(batch[i]), content);
    }

    auto service = start_service(work / "service");
    if (!service) {
        std::fprintf(stderr, "the conversion service did not start\n");
        return 1;
    }
    toolkit::qt::screen screen(argc, argv);
    // The UI loop is bound to this thread before the window is built, because run_until runs it
    // here.
    toolkit::ui_loop::instance().bind_current_thread();
    const fs::path skin = work / "skin";
    fs::create_directories(skin);
    // The host layout holds one window with a PDFToOtherTab control, so Create() goes through
    // CreateControl and builds the page.
    std::FILE* host = std::fopen((skin / "pdf2other_bench.xml").c_str(), "w");
    std::fputs("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window size=\"1100,760\">"
               "<VerticalLayout><PDFToOtherTab name=\"mainTab1\"/></VerticalLayout></Window>\n",
               host);
    std::fclose(host);
    toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
    toolkit::CPaintManagerUI::SetResourcePath(platform::gbk_path(skin) + "/");
    boost::asio::io_context timers;
    // The work guard keeps timers.run() from returning while no timer is pending, so the thread
    // serves the page for the whole run.
    auto guard = boost::asio::make_work_guard(timers);
    std::thread timer_thread([&] { timers.run(); });
    quiet_dialogs dialogs;
    {
        host_window window(*service, timers, dialogs);
        // A null `tab` means the skin never asked for the PDFToOtherTab control.
        if (!window.Create(nullptr, "pdf2other bench") || window.tab == nullptr ||
            window.tab->jobs() == nullptr) {
            std::fprintf(stderr, "cannot build the page\n");
            return 1;
        }
        window.ShowWindow();
        settle();
        auto& jobs = *window.tab->jobs();

        // 1. Many files at once.
        bench::busy_probe probe;
        // The probe is restarted just before the drop, so it covers only the adding and the page
        // counting.
        probe.restart();
        const auto start = bench_clock::now();
        window.tab->add_files(many);
        // add_files returns once the rows are in the list; the time after settle() also includes
        // showing them.
        const double model_ms = ms_since(start);
        settle();
        const double shown_ms = ms_since(start);
        const bool counted = run_until(
            [&] {
                for (const auto& item : jobs.list().items())
                    if (item->page_count == 0 && item->readable)
                        return false;
                return true;
            },
            300s);
        const double counted_ms = ms_since(start);
        const auto f = probe.read();
        std::printf("add %d PDFs: rows in the list %.1f ms, on the screen %.1f ms\n", o.files,
                    model_ms, shown_ms);
        std::printf("every page count shown after %.1f ms%s\n", counted_ms,
                    counted ? "" : " (not all arrived)");
        std::printf("from the drop until every count is shown: busy %.1f ms in %zu stretches, "
                    "longest %.2f ms, "
                    "p99 %.2f ms; 5 ms timer served at worst %.2f ms late\n",
                    f.busy_ms, f.stretches, f.longest_ms, f.p99_ms, f.latest_tick_ms);

        // 2. A batch to Word: the page against the service alone.
        std::vector<double> page_ms;
        std::vector<double> alone_ms;
        // Each round runs the service alone first and then the page, on the same batch of files.
        for (int round = 0; round < o.rounds; ++round) {
            alone_ms.push_back(
                service_alone(*service, batch, work / ("alone" + std::to_string(round))));
            page_ms.push_back(through_page(*window.tab, batch));
        }
        // The fastest round is taken as the figure for each way.
        const auto best = [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        };
        for (int round = 0; round < o.rounds; ++round)
            std::printf("round %d: %d x %d pages to DOCX: service alone %.0f ms, through the page "
                        "%.0f ms\n",
                        round + 1, o.batch, o.pages, alone_ms[round], page_ms[round]);
        // The difference is relative to the service alone: 2000 ms alone and 2100 ms through the
        // page print +5.0%.
        std::printf("best: service alone %.0f ms, through the page %.0f ms (%+.1f%%)\n",
                    best(alone_ms), best(page_ms),
                    100.0 * (best(page_ms) - best(alone_ms)) / best(alone_ms));
        jobs.clear();
        window.Close(0);
        settle();
    }
    // Releasing the guard lets run() return, stop() ends it at once, and the join ends the thread
    // before `timers` goes out of scope.
    guard.reset();
    timers.stop();
    timer_thread.join();
    toolkit::ui_loop::instance().reset();
    // The service is ended before the work folder is removed, because its sockets and wrapper
    // script live in that folder.
    service.reset();
    fs::remove_all(work);
    return 0;
}

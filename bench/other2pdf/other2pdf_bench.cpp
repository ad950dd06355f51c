// Twenty office documents to PDF, three ways, on this machine:
//   tab      the other-to-PDF tab (headless window) converting them as one batch: from the click
//            on the convert button to the last row's success;
//   service  the conversion service alone: the same twenty requests sent at once, until the last
//            final result;
//   soffice  LibreOffice started cold for them: one `soffice --convert-to pdf` of all twenty, and
//            one process per file.
// The service is the real one (under a name of its own), started by the workbench's own
// controller and warmed up first, as it is in the workbench, where it runs the whole session.
//
// other2pdf_bench [runs]   (default 5; prints every run and the medians)
// KALPORA_BENCH_PER_FILE=0 leaves out the slow run of a soffice process per file.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "jobs/other2pdf_tab.h"
#include "platform/encoding.h"
#include "service_link/aspose_service.h"
#include "service_link/rpc_message.h"
#include "service_link/service_codes.h"
#include "tab_test_support.h"
#include "toolkit/headless_driver.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

constexpr int kDocuments = 20;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

int run_quietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Twenty Word documents of two to four pages each, written by LibreOffice from HTML.
std::vector<fs::path> make_documents(const fs::path& dir) {
    fs::create_directories(dir / "html");
    std::vector<std::string> sources = {"soffice",
                                        "-env:UserInstallation=file://" +
                                            (dir / "profile-make").string(),
                                        "--headless",
                                        "--convert-to",
                                        "docx:MS Word 2007 XML",
                                        "--outdir",
                                        dir.string()};
    std::vector<fs::path> documents;
    for (int i = 0; i < kDocuments; ++i) {
        const fs::path html = dir / "html" / ("report " + std::to_string(i) + ".html");
        std::ofstream out(html);
        out << "<html><body><h1>Report " << i << "</h1>";
        for (int page = 0; page < 2 + i % 3; ++page) {
            out << "<p style=\"page-break-before:always\">Section " << page << "</p>";
            for (int p = 0; p < 6; ++p)
                out << "<p>Paragraph " << p << " of section " << page
                    << ": the quarterly figures, their sources and the notes that go with them."
                    << "</p>";
            out << "<table border=\"1\"><tr><td>a</td><td>b</td></tr><tr><td>1</td><td>2</td>"
                << "</tr></table>";
        }
        out << "</body></html>";
        sources.push_back(html.string());
        documents.push_back(dir / ("report " + std::to_string(i) + ".docx"));
    }
    run_quietly(sources);
    return documents;
}

void remove_pdfs(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".pdf")
            fs::remove(entry.path());
}

// The service alone: the twenty requests at once, until the last final result.
class ServiceAlone {
public:
    explicit ServiceAlone(CAsposeService& service) : service_(service) {
        service_.register_listener(this, [this](S_RPC_RESULT& result) {
            if (result.iKind != kFinalResult)
                return;
            const std::lock_guard lock(mutex_);
            ++finished_;
            failed_ += result.iReturnValue != 0 ? 1 : 0;
            changed_.notify_all();
        });
    }
    ~ServiceAlone() { service_.unregister_listener(this); }

    // Seconds, or a negative value when some conversion failed or did not end.
    double convert(const std::vector<fs::path>& documents, const fs::path& out_dir) {
        {
            const std::lock_guard lock(mutex_);
            finished_ = failed_ = 0;
        }
        const auto start = clock_type::now();
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const auto output = out_dir / (documents[i].stem().string() + ".pdf");
            service_.office_to_pdf(0, INPUT_WORD, platform::gbk_path(documents[i]),
                                   platform::gbk_path(output), {}, "", false, static_cast<int>(i),
                                   this);
        }
        std::unique_lock lock(mutex_);
        const bool done = changed_.wait_for(
            lock, 600s, [&] { return finished_ == static_cast<int>(documents.size()); });
        const double took = seconds_since(start);
        return done && failed_ == 0 ? took : -1;
    }

private:
    CAsposeService& service_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int finished_ = 0;
    int failed_ = 0;
};

// The tab's batch: documents added (page counts answered first), then the convert button.
double tab_batch(toolkit::headless_driver& driver, COther2PdfTab& tab,
                 const std::vector<fs::path>& documents) {
    std::vector<std::string> paths;
    for (const auto& document : documents)
        paths.push_back(platform::gbk_path(document));
    tab.add_files(paths);
    auto* list = tab.list(jobs::kWordGroup);
    const auto counted = [&] {
        const auto items = list->items();
        return std::all_of(items.begin(), items.end(),
                           [](const auto& item) { return item->page_count > 1; });
    };
    if (!driver.pump_until(counted, 120s))
        return -1;
    const auto start = clock_type::now();
    if (!driver.click("convertBtn0"))
        return -1;
    const auto items = list->items();
    const auto ended = [&] {
        return std::none_of(items.begin(), items.end(),
                            [](const auto& item) { return item->converting; });
    };
    const bool done = driver.pump_until(ended, 600s);
    const double took = seconds_since(start);
    const bool all_succeeded =
        std::all_of(items.begin(), items.end(), [](const auto& item) { return item->succeeded; });
    driver.click("clearListBtn");
    return done && all_succeeded ? took : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path work =
        fs::temp_directory_path() / ("other2pdf-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "run");
    ::setenv("XDG_RUNTIME_DIR", (work / "run").c_str(), 1);
    const auto documents = make_documents(work);
    for (const auto& document : documents)
        if (!fs::exists(document)) {
            std::fprintf(stderr, "LibreOffice did not make %s\n", document.c_str());
            return 1;
        }

    // A name of its own: a controller's start ends every service of its name, and must not end a
    // workbench's or a test's.
    const fs::path service_copy = work / "convertservice-bench.exe";
    std::error_code error;
    fs::create_hard_link(SERVICE_PATH, service_copy, error);
    if (error)
        fs::copy_file(SERVICE_PATH, service_copy);
    s_service_config config = default_service_config();
    config.service_path = platform::gbk_path(service_copy);
    CAsposeService service(config);
    service.init();
    if (!service.wait_ready(70s)) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    std::map<std::string, std::vector<double>> figures;
    {
        ServiceAlone alone(service);
        fs::create_directories(work / "service");
        alone.convert(documents, work / "service"); // warms every worker's office up
        toolkit::headless_driver driver;
        std::ofstream(work / "bench_host.xml") << jobs_test::kOther2PdfHostLayout;
        toolkit::CPaintManagerUI::SetResourcePath(platform::gbk_path(work) + "/");
        toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
        boost::asio::io_context timers;
        auto guard = boost::asio::make_work_guard(timers);
        std::thread timer_thread([&timers] { timers.run(); });
        jobs_test::recording_tab_dialogs dialogs;
        jobs::Other2PdfTabSetup setup;
        setup.timers = &timers;
        setup.dialogs = &dialogs;
        setup.service = jobs::aspose_other2pdf_service(service);
        setup.office_installed = jobs::office_installed;
        setup.wordcopy_dir = platform::gbk_path(work / "wordcopy") + "/";
        {
            jobs_test::other2pdf_host window(setup, "Other2PdfBench", "bench_host.xml");
            window.Create(nullptr, "bench");
            window.ShowWindow();
            driver.pump();
            // Turn about, each going first every other run, so that a change in the machine's
            // load falls on both alike.
            for (int run = 0; run < runs; ++run) {
                remove_pdfs(work);
                remove_pdfs(work / "service");
                const auto service_run = [&] {
                    figures["service"].push_back(alone.convert(documents, work / "service"));
                };
                const auto tab_run = [&] {
                    figures["tab"].push_back(tab_batch(driver, *window.tab, documents));
                };
                if (run % 2 == 0) {
                    service_run();
                    tab_run();
                } else {
                    tab_run();
                    service_run();
                }
            }
        }
        driver.pump();
        guard.reset();
        timers.stop();
        timer_thread.join();
    }
    const std::string profile = "-env:UserInstallation=file://" + (work / "profile-cold").string();
    fs::create_directories(work / "soffice");
    for (int run = 0; run < runs; ++run) {
        // A fresh process each run; its profile exists from the first run on.
        remove_pdfs(work / "soffice");
        std::vector<std::string> args = {"soffice",
                                         profile,
                                         "--headless",
                                         "--convert-to",
                                         "pdf",
                                         "--outdir",
                                         (work / "soffice").string()};
        for (const auto& document : documents)
            args.push_back(document.string());
        const auto start = clock_type::now();
        const int code = run_quietly(args);
        figures["soffice, one process"].push_back(code == 0 ? seconds_since(start) : -1);
    }
    if (const char* per_file = std::getenv("KALPORA_BENCH_PER_FILE");
        per_file == nullptr || std::string(per_file) != "0") {
        remove_pdfs(work / "soffice");
        const auto start = clock_type::now();
        bool ok = true;
        for (const auto& document : documents)
            ok = run_quietly({"soffice", profile, "--headless", "--convert-to", "pdf", "--outdir",
                              (work / "soffice").string(), document.string()}) == 0 &&
                 ok;
        figures["soffice, a process per file"].push_back(ok ? seconds_since(start) : -1);
    }
    for (const auto& [name, values] : figures) {
        std::printf("%-28s median %7.2f s  runs:", name.c_str(), median(values));
        for (const double value : values)
            std::printf(" %.2f", value);
        std::printf("\n");
    }
    const double tab = median(figures["tab"]);
    const double alone = median(figures["service"]);
    std::printf("tab / service %.3f; soffice one process / tab %.1f", tab / alone,
                median(figures["soffice, one process"]) / tab);
    if (figures.count("soffice, a process per file") != 0)
        std::printf("; a process per file / tab %.1f",
                    median(figures["soffice, a process per file"]) / tab);
    std::printf("\n");
    fs::remove_all(work);
    return 0;
}

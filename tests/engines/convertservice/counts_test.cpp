// Page counts and scan checks: the conventions the workbench relies on, on good, protected and
// broken files, and no progress notices for them.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "documents.h"
#include "pdf_writer.h"
#include "service_fixture.h"

namespace convertservice_test {
namespace {

class Counts : public ServiceTest {
protected:
    void SetUp() override {
        engines_test::write_pdf(path("three.pdf"),
                                {text_page({{72, 700, "one"}}), text_page({{72, 700, "two"}}),
                                 text_page({{72, 700, "three"}})});
        std::filesystem::create_directories(path("中文 目录"));
        std::filesystem::copy_file(path("three.pdf"), path("中文 目录/文件 一.pdf"));
        write_locked_copy(path("three.pdf"), path("locked.pdf"));
        engines_test::write_truncated_copy(path("three.pdf"), path("truncated.pdf"));
        dir_.write("random.pdf", random_bytes(4096, 5));
        dir_.write("zero.pdf", "");
        write_scanned_pdf(path("scanned.pdf"), 2);
    }
};

TEST_F(Counts, PageCountConventions) {
    const struct {
        const char* file;
        int expected;
    } cases[] = {{"three.pdf", 3},      {"中文 目录/文件 一.pdf", 3}, {"locked.pdf", -1},
                 {"truncated.pdf", -2}, {"random.pdf", -2},           {"zero.pdf", -2},
                 {"scanned.pdf", 2}};
    for (const auto& c : cases) {
        int progress = 0;
        const auto r = call(RPC_PDF_PAGE_COUNT, s_pdf_path_request{gbk(path(c.file))}, &progress);
        EXPECT_EQ(r.iReturnValue, c.expected) << c.file;
        EXPECT_EQ(r.iFuncID, RPC_PDF_PAGE_COUNT);
        EXPECT_EQ(progress, 0) << c.file;
    }
}

TEST_F(Counts, ScanCheckTellsImagePagesFromText) {
    const struct {
        const char* file;
        int expected;
    } cases[] = {{"scanned.pdf", 1}, {"three.pdf", 0}, {"locked.pdf", -1}, {"random.pdf", -2}};
    for (const auto& c : cases)
        EXPECT_EQ(call(RPC_PDF_IS_SCANNED, s_pdf_path_request{gbk(path(c.file))}).iReturnValue,
                  c.expected)
            << c.file;
}

// A long conversion holds one worker of the conversion pool; a page count still answers at once.
TEST_F(Counts, PageCountDoesNotWaitBehindConversions) {
    std::vector<engines_test::page_content> pages(30, text_page({{72, 700, "page"}}));
    engines_test::write_pdf(path("long.pdf"), pages);
    std::filesystem::create_directories(path("out"));
    std::vector<std::thread> conversions;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::condition_variable both_started;
    for (int i = 0; i < 2; ++i) {
        conversions.emplace_back([&, i] {
            s_pdf_to_other_request r{FORMAT_TIFF,
                                     gbk(path("long.pdf")),
                                     gbk(path("out/l" + std::to_string(i) + ".tiff")),
                                     {},
                                     {}};
            client_->call(RPC_PDF_TO_OTHER, r, std::chrono::seconds(120), [&](const S_RPC_RESULT&) {
                const std::lock_guard lock(mutex);
                ++started;
                both_started.notify_all();
            });
            ++finished;
        });
    }
    {
        std::unique_lock lock(mutex);
        both_started.wait_for(lock, std::chrono::seconds(30), [&] { return started == 2; });
    }
    const auto r = call(RPC_PDF_PAGE_COUNT, s_pdf_path_request{gbk(path("three.pdf"))});
    const int finished_before_count = finished;
    for (auto& t : conversions)
        t.join();
    EXPECT_EQ(r.iReturnValue, 3);
    EXPECT_EQ(started, 2);
    // Both conversions (30 pages each at 300 dpi) were still running when the count came back.
    EXPECT_EQ(finished_before_count, 0);
}

} // namespace
} // namespace convertservice_test

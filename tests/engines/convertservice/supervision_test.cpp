// A bad document never takes the service down: a worker killed or stopped in the middle of a job
// fails that job alone, leaves no partial output, and the next request is served.

#include <atomic>
#include <csignal>
#include <thread>

#include "documents.h"
#include "pdf_writer.h"
#include "service_fixture.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

// Derives from plain Test rather than ServiceTest, so each test starts its own service with its
// own options and can kill its workers or the service itself without touching any shared one.
class Supervision : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<engines_test::page_content> pages(30,
                                                      text_page({{72, 700, "A page to render"}}));
        // Thirty identical pages give the long job its length; the content itself does not matter.
        engines_test::write_pdf(dir_.path() / "long.pdf", pages);
        engines_test::write_pdf(dir_.path() / "short.pdf", {text_page({{72, 700, "short"}})});
        // Made up front so that the checks after a failed job look at an existing, empty folder.
        fs::create_directories(dir_.path() / "out");
    }

    s_pdf_to_other_request long_job() const {
        // 30 pages at 600 dpi into one stitched PNG: many seconds of work
        s_pdf_to_other_request r{FORMAT_PNG,
                                 platform::gbk_path(dir_.path() / "long.pdf"),
                                 platform::gbk_path(dir_.path() / "out/long.png"),
                                 {},
                                 {}};
        r.options.one_image = true;
        r.options.image_setting = 600;
        return r;
    }

    s_pdf_path_request short_job() const { return {platform::gbk_path(dir_.path() / "short.pdf")}; }
    // The same one-page input as short_job, written as text into out, so it is served by the
    // conversion workers rather than by the ones answering page counts.
    s_pdf_to_other_request short_text_job() const {
        return {FORMAT_TXT,
                short_job().path,
                platform::gbk_path(dir_.path() / "out/short.txt"),
                {},
                {}};
    }

    test_support::temp_dir dir_;
};

TEST_F(Supervision, KilledWorkerFailsItsJobAloneAndIsReplaced) {
    auto client = start_service({"--workers", "1"});
    ASSERT_TRUE(client);
    // The callback runs on each progress result, which only comes once the job is under way; with
    // one worker per pool, killing every direct child is sure to hit the worker holding the job.
    const auto result = client->call(RPC_PDF_TO_OTHER, long_job(), std::chrono::seconds(120),
                                     [&client](const S_RPC_RESULT&) {
                                         // the job has begun in the conversion worker: end it as a
                                         // crash would
                                         for (const int pid : worker_pids(client->service_pid()))
                                             ::kill(pid, SIGKILL);
                                     });
    ASSERT_TRUE(result);
    // The message is expected to name signal 9, the number of SIGKILL sent above.
    EXPECT_EQ(result->iReturnValue, 8) << result->strMsg;
    EXPECT_NE(result->strMsg.find("signal 9"), std::string::npos) << result->strMsg;
    // The stitched PNG must not be left half written.
    EXPECT_EQ(folder_names(dir_.path() / "out"), std::vector<std::string>{});

    // both pools got fresh workers
    const auto count = client->call(RPC_PDF_PAGE_COUNT, short_job(), std::chrono::seconds(60));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->iReturnValue, 1) << count->strMsg;
    const auto converted =
        client->call(RPC_PDF_TO_OTHER, short_text_job(), std::chrono::seconds(60));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->iReturnValue, 0) << converted->strMsg;
}

TEST_F(Supervision, JobPastTheTimeLimitIsStopped) {
    // A 500 ms limit is far below the long job's many seconds of work, so the job is always
    // stopped by the limit.
    auto client = start_service({"--workers", "1", "--job-timeout-ms", "500"});
    ASSERT_TRUE(client);
    const auto result = client->call(RPC_PDF_TO_OTHER, long_job(), std::chrono::seconds(120));
    ASSERT_TRUE(result);
    // A code apart from the 8 of the killed worker, so the two ways a job ends can be told apart.
    EXPECT_EQ(result->iReturnValue, 6) << result->strMsg;
    EXPECT_EQ(folder_names(dir_.path() / "out"), std::vector<std::string>{});
    const auto next = client->call(RPC_PDF_TO_OTHER, short_text_job(), std::chrono::seconds(60));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->iReturnValue, 0) << next->strMsg;
}

TEST_F(Supervision, EveryRequestOfABurstGetsExactlyOneAnswer) {
    auto client = start_service({"--workers", "2"});
    ASSERT_TRUE(client);
    std::vector<std::thread> callers;
    std::atomic<int> answered{0};
    // Sixteen threads over one client and two workers, so requests wait in a queue; even indexes
    // ask whether the file is scanned, odd ones count its pages.
    for (int i = 0; i < 16; ++i) {
        callers.emplace_back([&, i] {
            const auto r =
                i % 2 ? client->call(RPC_PDF_PAGE_COUNT, short_job(), std::chrono::seconds(60))
                      : client->call(RPC_PDF_IS_SCANNED, short_job(), std::chrono::seconds(60));
            // A missing answer or a negative code leaves the count short of 16.
            if (r && r->iReturnValue >= 0)
                ++answered;
        });
    }
    for (auto& t : callers)
        t.join();
    EXPECT_EQ(answered, 16);
}

TEST_F(Supervision, CallsToAServiceThatDiedEndAtOnce) {
    auto client = start_service({"--workers", "1"});
    ASSERT_TRUE(client);
    // The service process itself is killed, not a worker.
    ASSERT_EQ(::kill(client->service_pid(), SIGKILL), 0);
    // a write to the gone service fails, or its socket is closed by the time of the second call
    std::optional<S_RPC_RESULT> result;
    for (int i = 0; i < 2; ++i)
        result = client->call(RPC_PDF_PAGE_COUNT, short_job(), std::chrono::hours(1));
    EXPECT_FALSE(result);
}

} // namespace
} // namespace convertservice_test

#include <charconv>
#include <condition_variable>
#include <future>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "foundation/text.h"
#include "platform/child_process.h"
#include "platform/encoding.h"
#include "platform/named_semaphore.h"
#include "service_link/aspose_service.h"
#include "step_deadline.h"
#include "support/comma_locale.h"
#include "support/fake_service_script.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using test_support::fake_answer;
using test_support::fake_mode;

// What reaches one owner's listener.
class results_owner {
public:
    void attach(CAsposeService& service) {
        service.register_listener(this, [this](S_RPC_RESULT& r) {
            const std::lock_guard lock(mutex_);
            results_.push_back(r);
            changed_.notify_all();
        });
    }
    std::vector<S_RPC_RESULT> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return results_.size() >= count; });
        return results_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<S_RPC_RESULT> results_;
};

class fake_dialog : public IServiceErrorDialog {
public:
    explicit fake_dialog(service_link::ServiceErrorChoice choice) : choice_(choice) {}
    service_link::ServiceErrorChoice show() override {
        shown.set_value();
        return choice_;
    }
    std::promise<void> shown;

private:
    service_link::ServiceErrorChoice choice_;
};

class AsposeService : public ::testing::Test {
protected:
    AsposeService() {
        static int counter = 0;
        const std::string unique = std::to_string(::getpid()) + "-" + std::to_string(++counter);
        exe_name = "fake-convertservice-" + unique + ".exe";
        script.result_socket = dir.path() / "SR";
        script.request_socket = dir.path() / "SW";
        script.ready_event = "/kalpora-test-ready-" + unique;
    }
    ~AsposeService() override {
        service.reset();
        platform::named_semaphore::remove(script.ready_event);
    }

    s_service_config config() {
        s_service_config c;
        c.result_pipe = platform::gbk_path(script.result_socket);
        c.request_pipe = platform::gbk_path(script.request_socket);
        c.ready_event = script.ready_event;
        c.service_path = dir.gbk() + "service/" + exe_name;
        c.ready_timeout = 20s;
        // The start thread is detached and may still be reporting when a test ends: it gets
        // the port, never the fixture.
        c.send_report = [port = http.port()](const std::string& path, const std::string& body) {
            httplib::Client client("127.0.0.1", port);
            client.Post("/" + path, body, "application/json");
        };
        return c;
    }

    // Installs the fake, starts the controller and waits for the start to be over.
    void start(s_service_config c) {
        if (!std::filesystem::exists(dir.path() / "service" / exe_name)) {
            test_support::install_fake_service(dir.path(), exe_name, script);
        }
        service = std::make_unique<CAsposeService>(std::move(c));
        owner.attach(*service);
        service->init();
        ASSERT_TRUE(service->wait_ready(30s));
    }
    void start() { start(config()); }

    test_support::temp_dir dir;
    test_support::http_server http;
    std::string exe_name;
    test_support::fake_service_script script;
    std::unique_ptr<CAsposeService> service;
    results_owner owner;
};

TEST_F(AsposeService, TasksCountFrom1000AndAnswersReachTheirOwnerWithTheirTags) {
    script.answers[RPC_PDF_PAGE_COUNT] = fake_answer{fake_mode::answer, 12, 0, 0, ""};
    script.answers[RPC_OFFICE_PAGE_COUNT] = fake_answer{fake_mode::answer, 3, 0, 0, "中文"};
    start();
    ASSERT_TRUE(http.wait_for_requests(1, 10s));
    EXPECT_EQ(http.requests()[0].path, "/stats/dotnetcall");
    const std::string pdf = platform::gbk_path(dir.write("a.pdf", "%PDF"));
    EXPECT_EQ(service->pdf_page_count(pdf, 41, &owner), 1000);
    EXPECT_EQ(service->office_page_count(2, INPUT_WORD, "x.doc", 42, &owner), 1001);
    const auto got = owner.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].iTaskID, 1000);
    EXPECT_EQ(got[0].iFuncID, RPC_PDF_PAGE_COUNT);
    EXPECT_EQ(got[0].iReturnValue, 12);
    EXPECT_EQ(got[0].iItemIndex, 41);
    EXPECT_EQ(got[1].iGroup, 2);
    EXPECT_EQ(got[1].iItemIndex, 42);
    EXPECT_EQ(got[1].strMsg, "\xD6\xD0\xCE\xC4"); // GBK
}

TEST_F(AsposeService, RequestsArriveAsBuiltWithTheirGbkBytes) {
    script.answers[RPC_PDF_TO_OTHER] = fake_answer{fake_mode::echo, 0, 0, 0, ""};
    start();
    const std::string input = dir.gbk() + "\xD6\xD0\xCE\xC4.pdf";
    const int task = service->pdf_to_other(FORMAT_PNG, input, "out.png", {2}, {}, 1, &owner);
    const auto got = owner.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].strMsg,
              build_request(RPC_PDF_TO_OTHER, task,
                            s_pdf_to_other_request{FORMAT_PNG, input, "out.png", {2}, {}})
                  .body);
}

TEST_F(AsposeService, ProgressThenFinalAreDeliveredAndASecondFinalIsDropped) {
    script.answers[RPC_PDF_TO_OTHER] = fake_answer{fake_mode::twice, 0, 0, 1, ""};
    script.answers[RPC_IMAGE_TO_JPEG] = fake_answer{fake_mode::answer, 0, 0, 0, ""};
    start();
    const int task = service->pdf_to_other(FORMAT_TXT, "a.pdf", "a.txt", {}, {}, 1, &owner);
    const std::string image = platform::gbk_path(dir.write("a.png", "png"));
    const int sentinel = service->image_to_jpeg(image, "a.jpg", 2, &owner);
    const auto got = owner.wait_for(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].iTaskID, task);
    EXPECT_EQ(got[0].iKind, kProgressNotice);
    EXPECT_EQ(got[1].iTaskID, task);
    EXPECT_EQ(got[1].iKind, kFinalResult);
    EXPECT_EQ(got[2].iTaskID, sentinel);
}

// Misbehaving answers: a stray header is skipped, an unreadable or mistyped result is dropped,
// and the link goes on with the next answer.
TEST_F(AsposeService, BadFramesFromTheServiceAreDroppedAndTheLinkGoesOn) {
    script.answers[RPC_PDF_MERGE] = fake_answer{fake_mode::bad_magic, 5, 0, 0, ""};
    script.answers[RPC_OFFICE_TO_PDF] = fake_answer{fake_mode::not_json, 0, 0, 0, ""};
    script.answers[RPC_IMAGES_TO_PDF] = fake_answer{fake_mode::wrong_type, 0, 0, 0, ""};
    script.answers[RPC_OFFICE_PAGE_COUNT] = fake_answer{fake_mode::answer, 9, 0, 0, ""};
    start();
    const int merge = service->pdf_merge(PDF_OP_MERGE, {"a", "b"}, "m.pdf", {{}, {}}, 1, &owner);
    service->office_to_pdf(0, INPUT_WORD, "a.doc", "a.pdf", {}, "", false, 2, &owner);
    service->images_to_pdf(0, {"a.png"}, "a.pdf", false, 0, false, 3, &owner);
    const int sentinel = service->office_page_count(0, INPUT_EXCEL, "a.xls", 4, &owner);
    const auto got = owner.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].iTaskID, merge);
    EXPECT_EQ(got[0].iReturnValue, 5);
    EXPECT_EQ(got[0].iGroup, PDF_OP_MERGE);
    EXPECT_EQ(got[1].iTaskID, sentinel);
}

// Under a desktop locale with a decimal comma the time still goes out as a JSON number.
TEST_F(AsposeService, ReadinessAfterTwoAndAHalfSecondsIsReportedWithItsTime) {
    const test_support::comma_locale comma;
    ASSERT_TRUE(comma.active()) << test_support::kCommaLocaleMissing;
    script.ready_delay_ms = 2500;
    start();
    EXPECT_TRUE(service->is_ready());
    ASSERT_TRUE(http.wait_for_requests(1, 10s));
    const auto request = http.requests()[0];
    EXPECT_EQ(request.path, "/stats/dotnetcall");
    const auto colon = request.body.find(':');
    ASSERT_NE(colon, std::string::npos);
    double seconds = 0;
    const char* number = request.body.data() + colon + 1;
    std::from_chars(number, request.body.data() + request.body.size(), seconds);
    EXPECT_GE(seconds, 2.5);
    EXPECT_LT(seconds, 4.5);
    EXPECT_EQ(request.body.rfind("{\"timecost\":", 0), 0u);
    EXPECT_EQ(request.body.find('.', colon) + 7, request.body.size() - 1); // "%f": six decimals
}

TEST_F(AsposeService, NoReadinessInTimeGivesTheErrorReportTheDialogAndReadiness) {
    script.post_ready = false;
    auto dialog = std::make_shared<fake_dialog>(service_link::ServiceErrorChoice::contact);
    auto shown = dialog->shown.get_future();
    std::promise<void> support_opened;
    auto c = config();
    c.ready_timeout = 300ms;
    c.error_dialog = dialog;
    c.open_support_page = [&] { support_opened.set_value(); };
    c.dotnet_versions = [] { return std::vector<std::string>{"20", "40"}; };
    // The facts come from the machine: a quote or a backslash in them must not break the JSON.
    c.start_facts = [] {
        return service_link::StartFacts{6, utility::utf8_to_gbk("Test \"CPU\" \\ 中"), 2048,
                                        "disk|1"};
    };
    start(c);
    ASSERT_EQ(shown.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(service->is_ready());
    ASSERT_EQ(support_opened.get_future().wait_for(10s), std::future_status::ready);
    ASSERT_TRUE(http.wait_for_requests(1, 10s));
    const auto request = http.requests()[0];
    EXPECT_EQ(request.path, "/stats/runerror");
    EXPECT_EQ(request.body,
              "{\"error_info\":\"[CAsposeService::start][Microsoft .NET Framework "
              "Versions=20,40,bProcessIsRun=1,iMajorVersion=6,cpu=Test \\\"CPU\\\" \\\\ 中,"
              "iAvailPhysMemory=2048,"
              "hdd=disk|1]Failed to call the service!!!\",\"tag\":3}");
}

TEST_F(AsposeService, AServiceThatCannotBeLaunchedStillEndsTheStart) {
    auto dialog = std::make_shared<fake_dialog>(service_link::ServiceErrorChoice::close);
    auto shown = dialog->shown.get_future();
    auto c = config();
    c.service_path = dir.gbk() + "service/missing.exe";
    c.ready_timeout = 200ms;
    c.error_dialog = dialog;
    service = std::make_unique<CAsposeService>(std::move(c));
    service->init();
    ASSERT_TRUE(service->wait_ready(10s));
    EXPECT_EQ(shown.wait_for(10s), std::future_status::ready);
    ASSERT_TRUE(http.wait_for_requests(1, 10s));
    EXPECT_NE(http.requests()[0].body.find("bProcessIsRun=0"), std::string::npos);
}

TEST_F(AsposeService, AStaleServiceIsKilledBeforeTheNewOneStarts) {
    const auto exe = test_support::install_fake_service(dir.path(), exe_name, script);
    const auto stale = platform::child_process::start(platform::gbk_path(exe), {"--hang"});
    auto ended = std::async(std::launch::async, [&] { return stale->wait(); });
    const std::shared_ptr<void> end_stale(nullptr, [&](void*) { stale->terminate(); });
    start();
    ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(ended.get().signalled);
    EXPECT_EQ(service->pdf_to_other(FORMAT_TXT, "a", "b", {}, {}, 0, &owner), 1000);
    EXPECT_EQ(owner.wait_for(1).size(), 1u); // the new service answers
}

TEST_F(AsposeService, TheResultListenerEndsWhenTheServiceExits) {
    script.answers[RPC_PDF_TO_OTHER] = fake_answer{fake_mode::exit, 0, 0, 0, ""};
    start();
    service->pdf_to_other(FORMAT_TXT, "a", "b", {}, {}, 0, &owner);
    // Destruction joins the listeners: it returns even though the service vanished mid-task.
    const service_link_test::step_deadline deadline(10s, "destroying the controller");
    service.reset();
}

// The service reads a request and dies with four tasks in flight (one of them cancelled): each is
// answered once as failed, with its own function and tags, and the next call starts a new service,
// which answers it.
TEST_F(AsposeService, AServiceThatEndsMidJobFailsEachPendingTaskOnceAndTheNextCallStartsAnew) {
    for (const int func : {RPC_PDF_TO_OTHER, RPC_OFFICE_PAGE_COUNT, RPC_OFFICE_TO_PDF}) {
        script.answers[func] = fake_answer{fake_mode::silent, 0, 0, 0, ""};
    }
    script.answers[RPC_IMAGES_TO_PDF] = fake_answer{fake_mode::exit, 0, 0, 0, ""};
    script.answers[RPC_PDF_MERGE] = fake_answer{fake_mode::answer, 0, 0, 1, ""};
    start();
    const int converting = service->pdf_to_other(FORMAT_TXT, "a.pdf", "a.txt", {}, {}, 1, &owner);
    const int counting = service->office_page_count(2, INPUT_WORD, "a.doc", 2, &owner);
    const int cancelled =
        service->office_to_pdf(3, INPUT_WORD, "b.doc", "b.pdf", {}, "", false, 3, &owner);
    service->cancel_rpc_task(cancelled);
    const int fatal = service->images_to_pdf(4, {"a.png"}, "a.pdf", false, 0, false, 4, &owner);
    auto got = owner.wait_for(4);
    ASSERT_EQ(got.size(), 4u);
    const std::vector<std::pair<int, int>> failed{{converting, RPC_PDF_TO_OTHER},
                                                  {counting, RPC_OFFICE_PAGE_COUNT},
                                                  {cancelled, RPC_OFFICE_TO_PDF},
                                                  {fatal, RPC_IMAGES_TO_PDF}};
    for (std::size_t i = 0; i < failed.size(); ++i) {
        EXPECT_EQ(got[i].iTaskID, failed[i].first);
        EXPECT_EQ(got[i].iFuncID, failed[i].second);
        EXPECT_EQ(got[i].iKind, kFinalResult);
        EXPECT_EQ(got[i].iReturnValue, RPC_SERVICE_ENDED);
        EXPECT_FALSE(got[i].strMsg.empty());
        EXPECT_EQ(got[i].iItemIndex, static_cast<int>(i + 1));
        EXPECT_EQ(got[i].bCancelled, got[i].iTaskID == cancelled);
    }
    EXPECT_EQ(got[1].iGroup, 2);

    const int merge = service->pdf_merge(PDF_OP_MERGE, {"a", "b"}, "m.pdf", {{}, {}}, 5, &owner);
    got = owner.wait_for(6);
    ASSERT_EQ(got.size(), 6u) << "the new service did not answer, or a task was failed twice";
    EXPECT_EQ(got[4].iTaskID, merge);
    EXPECT_EQ(got[4].iKind, kProgressNotice);
    EXPECT_EQ(got[5].iTaskID, merge);
    EXPECT_EQ(got[5].iReturnValue, 0);
    ASSERT_TRUE(http.wait_for_requests(2, 10s));
    EXPECT_EQ(http.requests()[1].path, "/stats/dotnetcall") << "the new start is reported";
}

// A new service that never becomes ready: the call that started it fails when the wait runs out,
// and the call after it starts yet another service (ending the silent one), which answers.
TEST_F(AsposeService, ACallHeldForANewServiceThatNeverGetsReadyFailsAndTheNextCallTriesAgain) {
    script.answers[RPC_PDF_TO_OTHER] = fake_answer{fake_mode::exit, 0, 0, 0, ""};
    script.answers[RPC_PDF_PAGE_COUNT] = fake_answer{fake_mode::answer, 12, 0, 0, ""};
    auto c = config();
    c.ready_timeout = 3s;
    start(c);
    const std::string pdf = platform::gbk_path(dir.write("a.pdf", "%PDF"));
    service->pdf_to_other(FORMAT_TXT, "a.pdf", "a.txt", {}, {}, 1, &owner);
    ASSERT_EQ(owner.wait_for(1).size(), 1u);

    const auto script_file = dir.path() / "service" / "fake_service.script";
    script.post_ready = false;
    script.write(script_file);
    const int held = service->pdf_page_count(pdf, 2, &owner);
    auto got = owner.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].iTaskID, held);
    EXPECT_EQ(got[1].iReturnValue, RPC_SERVICE_ENDED);

    script.post_ready = true;
    script.write(script_file);
    const int later = service->pdf_page_count(pdf, 3, &owner);
    got = owner.wait_for(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].iTaskID, later);
    EXPECT_EQ(got[2].iReturnValue, 12);
}

TEST_F(AsposeService, DestructionWhileCallbacksRunAndResultsArriveEndsWithoutHanging) {
    script.answers[RPC_PDF_TO_OTHER] = fake_answer{fake_mode::answer, 0, 0, 3, ""};
    start();
    std::promise<void> entered;
    std::atomic<bool> first{true};
    int slow = 0;
    service->register_listener(&slow, [&](S_RPC_RESULT&) {
        if (first.exchange(false)) {
            entered.set_value();
            std::this_thread::sleep_for(100ms); // a slow callback while the controller goes away
        }
    });
    for (int i = 0; i < 5; ++i) {
        service->pdf_to_other(FORMAT_TXT, "a", "b", {}, {}, i, &slow);
    }
    ASSERT_EQ(entered.get_future().wait_for(10s), std::future_status::ready);
    const service_link_test::step_deadline deadline(10s, "destroying the controller");
    service.reset();
}

// A callback that calls the service while the controller is being destroyed: delivery stops
// before anything the calls use is released, and such a late call does nothing and returns 0.
TEST_F(AsposeService, ACallFromACallbackDuringDestructionDoesNothing) {
    script.answers[RPC_PDF_PAGE_COUNT] = fake_answer{fake_mode::answer, 1, 0, 0, ""};
    start();
    int error = 0;
    // The destructor's first step signals the ready event once more.
    const auto destruction_begun = platform::named_semaphore::open(script.ready_event, error);
    ASSERT_TRUE(destruction_begun);
    CAsposeService* const controller = service.get();
    const std::string pdf = platform::gbk_path(dir.write("a.pdf", "%PDF"));
    std::promise<void> entered;
    std::atomic<int> late_call{-1};
    int key = 0;
    controller->register_listener(&key, [&](S_RPC_RESULT&) {
        entered.set_value();
        if (destruction_begun->wait_for(10s)) {
            late_call = controller->pdf_page_count(pdf, 1, &key);
        }
    });
    controller->pdf_page_count(pdf, 0, &key);
    ASSERT_EQ(entered.get_future().wait_for(10s), std::future_status::ready);
    {
        const service_link_test::step_deadline deadline(20s, "destroying the controller");
        service.reset();
    }
    EXPECT_EQ(late_call, 0) << "-1: the callback never saw the destruction begin";
}

TEST_F(AsposeService, ARequestForAMissingInputGoesOutEmptyAndStaysUnanswered) {
    script.answers[RPC_PDF_IS_SCANNED] = fake_answer{fake_mode::answer, 1, 0, 0, ""};
    start();
    service->pdf_page_count(dir.gbk() + "missing.pdf", 1, &owner);
    const std::string pdf = platform::gbk_path(dir.write("a.pdf", "%PDF"));
    const int sentinel = service->pdf_is_scanned(pdf, 2, &owner);
    const auto got = owner.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].iTaskID, sentinel);
    EXPECT_EQ(got[0].iReturnValue, 1);
}

} // namespace

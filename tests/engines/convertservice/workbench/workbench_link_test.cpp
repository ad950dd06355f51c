// The service as the workbench runs it: started without arguments by the workbench's own
// controller, on the sockets of the runtime folder and the per-user ready semaphore.
//
// The controller ends every "convertservice.exe" of the user when it starts, so these tests run
// alone (RUN_SERIAL), with a runtime folder of their own.

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "pdf_writer.h"
#include "platform/encoding.h"
#include "service_link/aspose_service.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

class results_owner {
public:
    void attach(CAsposeService& service) {
        service.register_listener(this, [this](S_RPC_RESULT& r) {
            const std::lock_guard lock(mutex_);
            results_.push_back(r);
            changed_.notify_all();
        });
    }
    // Every result so far once a final one for `task` has arrived (or the time ran out).
    std::vector<S_RPC_RESULT> wait_final(int task) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 60s, [&] {
            for (const auto& r : results_)
                if (r.iTaskID == task && r.iKind == kFinalResult)
                    return true;
            return false;
        });
        return results_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<S_RPC_RESULT> results_;
};

TEST(WorkbenchLink, ServiceStartedByTheControllerAnswersItsCalls) {
    test_support::temp_dir runtime;
    // The service inherits this and finds the sockets where the controller makes them.
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    test_support::temp_dir work;
    engines_test::write_pdf(work.path() / "文档 一.pdf",
                            {"BT /F1 14 Tf 72 700 Td (Hello workbench) Tj ET",
                             "BT /F1 14 Tf 72 700 Td (Second) Tj ET"});

    s_service_config config = default_service_config();
    config.service_path = platform::gbk_path(SERVICE_PATH);
    config.ready_timeout = 60s;
    results_owner owner;
    {
        CAsposeService service(config);
        owner.attach(service);
        service.init();
        ASSERT_TRUE(service.wait_ready(70s));

        const std::string pdf = platform::gbk_path(work.path() / "文档 一.pdf");
        const int count = service.pdf_page_count(pdf, 7, &owner);
        const int text = service.pdf_to_other(
            FORMAT_TXT, pdf, platform::gbk_path(work.path() / "文档 一.txt"), {}, {}, 8, &owner);
        owner.wait_final(text);
        int progress = 0;
        bool counted = false;
        bool converted = false;
        for (const auto& r : owner.wait_final(count)) {
            if (r.iTaskID == text && r.iKind == kProgressNotice)
                ++progress;
            if (r.iTaskID == count && r.iKind == kFinalResult) {
                counted = true;
                EXPECT_EQ(r.iReturnValue, 2);
                EXPECT_EQ(r.iItemIndex, 7);
            }
            if (r.iTaskID == text && r.iKind == kFinalResult) {
                converted = true;
                EXPECT_EQ(r.iReturnValue, 0) << r.strMsg;
                EXPECT_EQ(r.iItemIndex, 8);
            }
        }
        EXPECT_TRUE(counted);
        EXPECT_TRUE(converted);
        EXPECT_EQ(progress, 1);
        EXPECT_TRUE(std::filesystem::exists(work.path() / "文档 一.txt"));
    }
    ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace

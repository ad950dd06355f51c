#pragma once
// One private conversion service for a test suite, reached through the workbench's service link,
// and a folder of documents the suite makes.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convertservice/client/convert_client.h"
#include "platform/encoding.h"
#include "support/temp_dir.h"

namespace convertservice_test {

std::unique_ptr<convertservice::convert_client> start_service(std::vector<std::string> extra = {});

// The service's worker processes (its children), by their process ids.
std::vector<int> worker_pids(int service_pid);

class ServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    template <typename Request>
    S_RPC_RESULT call(int func, const Request& request, int* progress = nullptr) {
        auto result = client_->call(func, request, std::chrono::seconds(120),
                                    [progress](const S_RPC_RESULT&) {
                                        if (progress)
                                            ++*progress;
                                    });
        EXPECT_TRUE(result.has_value()) << "no answer for function " << func;
        return result.value_or(S_RPC_RESULT{});
    }

    std::string gbk(const std::filesystem::path& p) const { return platform::gbk_path(p); }
    std::filesystem::path path(const std::string& relative) const { return dir_.path() / relative; }

    static std::unique_ptr<convertservice::convert_client> client_;
    test_support::temp_dir dir_;
};

} // namespace convertservice_test

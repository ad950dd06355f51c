#pragma once
// Shared set-up of the cloud tests. A global environment points HOME and XDG_CONFIG_HOME at a
// temporary folder before any folder is computed (so no test touches the real user's files) and
// makes a user-record key pair. cloud_test starts a recording server, points the installation's
// addresses at it, logs nobody in and restores the default time-outs.

#include <string>

#include <gtest/gtest.h>

#include "support/http_server.h"

namespace cloud_testing {

// The api_base_url tests use, relative to the server: requests arrive at "/api/...".
inline constexpr const char* kApiPrefix = "/api/";

// Points the installation's addresses at `base` ("http://127.0.0.1:<port>/") with the test keys.
void use_server(const std::string& base);

// An address on 127.0.0.1 where nothing listens.
std::string closed_address();

class cloud_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    test_support::http_server server;
};

} // namespace cloud_testing

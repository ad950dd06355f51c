/*
 * Starts one conversion service with two workers for each suite whose fixture derives from
 * ServiceTest, shared by all its tests through the static client_, and finds a service's worker
 * processes by reading /proc. start_service passes extra command-line arguments to the client,
 * which launches the service at SERVICE_PATH. A failed start records a test failure with the error
 * text and returns a null client. SetUpTestSuite must run before any call through client_.
 */
#include "service_fixture.h"

#include <fstream>
#include <sstream>

namespace convertservice_test {

std::unique_ptr<convertservice::convert_client> ServiceTest::client_;

std::unique_ptr<convertservice::convert_client> start_service(std::vector<std::string> extra) {
    convertservice::client_options options;
    options.service = SERVICE_PATH;
    options.extra = std::move(extra);
    std::string error;
    auto client = convertservice::convert_client::start(options, error);
    EXPECT_TRUE(client) << error;
    return client;
}

std::vector<int> worker_pids(int service_pid) {
    std::vector<int> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // Reads from the last ')' because the command name in parentheses may itself hold spaces
        // or ')'; in "123 (conv w) S 100 …" the rest after ") " gives state 'S' and ppid 100, so
        // only direct children match.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == service_pid)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

void ServiceTest::SetUpTestSuite() {
    client_ = start_service({"--workers", "2"});
}

void ServiceTest::TearDownTestSuite() {
    client_.reset();
}

} // namespace convertservice_test

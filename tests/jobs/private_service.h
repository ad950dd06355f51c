#pragma once
// The conversion service of this build, run privately for one test: its own sockets and ready
// semaphore under a starter script in the test's folder, so no other test's service is touched.
//
// Threads: the test's thread. The folder must outlive the service.

#include <filesystem>
#include <memory>
#include <string>

#include "service_link/aspose_service.h"
#include "support/temp_dir.h"

namespace jobs_test {

class private_service {
public:
    private_service() = default;
    ~private_service() { stop(); }
    private_service(const private_service&) = delete;
    private_service& operator=(const private_service&) = delete;

    // <build>/bin/service/convertservice.exe beside <build>/tests/bin; it may not exist.
    static std::filesystem::path built();

    // Starts the built service with two workers; `name` tells this test's starter script and
    // semaphore apart. False when it did not become ready in time.
    bool start(const test_support::temp_dir& work, const std::string& name);
    // Ends the service controller and removes the semaphore; nothing when not started.
    void stop();

    CAsposeService& controller() { return *controller_; }

private:
    std::unique_ptr<CAsposeService> controller_;
    std::string ready_event_;
};

} // namespace jobs_test

/*
 * Starts the built conversion service privately for one test. It finds the service binary relative
 * to the running test executable, writes a shell starter that passes a private socket folder, a
 * ready-semaphore name and two workers, and hands that starter to a CAsposeService controller that
 * waits for the service to be ready. stop destroys the controller and removes the semaphore name.
 */
#include "private_service.h"

#include <chrono>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/encoding.h"
#include "platform/named_semaphore.h"

namespace jobs_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path private_service::built() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // The service is looked for three folders above the test executable.
    return self.parent_path().parent_path().parent_path() / "bin/service/convertservice.exe";
}

bool private_service::start(const test_support::temp_dir& work, const std::string& name) {
    const fs::path sockets = work.path() / "run";
    fs::create_directories(sockets);
    // The socket folder is open to its owner only.
    fs::permissions(sockets, fs::perms::owner_all);
    // The process id keeps the semaphore name apart from that of any other test run.
    ready_event_ = "/kalpora-" + name + "-test-" + std::to_string(::getpid());
    const fs::path starter =
        work.write(name + "-service", "#!/bin/sh\nexec '" + built().string() + "' --sockets '" +
                                          sockets.string() + "' --ready-event '" + ready_event_ +
                                          "' --workers 2\n");
    ::chmod(starter.c_str(), 0755);
    s_service_config config;
    config.result_pipe = platform::gbk_path(sockets / kResultPipeName);
    config.request_pipe = platform::gbk_path(sockets / kRequestPipeName);
    config.ready_event = ready_event_;
    config.service_path = platform::gbk_path(starter);
    config.ready_timeout = 60s;
    controller_ = std::make_unique<CAsposeService>(config);
    controller_->init();
    // The wait allows 70 seconds, which is more than the controller's own 60-second ready timeout.
    return controller_->wait_ready(70s);
}

void private_service::stop() {
    controller_.reset();
    // The semaphore is removed only when start named one, and the name is cleared so a second stop
    // does nothing.
    if (!ready_event_.empty())
        platform::named_semaphore::remove(ready_event_);
    ready_event_.clear();
}

} // namespace jobs_test

#pragma once
// A workbench-side controller (CAsposeService) linked over the real sockets to a stand-in for the
// conversion service that runs on a thread of this process and answers every request at once.
//
// Threads: construct, call and destroy from one thread; results arrive on the controller's own
// threads. Failures: connected() is false when the stand-in never answered; round_trip() then
// fails at once.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service_link/aspose_service.h"

namespace bench {

class linked_service {
public:
    linked_service();
    ~linked_service();
    linked_service(const linked_service&) = delete;
    linked_service& operator=(const linked_service&) = delete;

    bool connected() const { return connected_; }

    // One page-count call answered and delivered to its listener; false when no answer came
    // within `wait`.
    bool round_trip(std::chrono::milliseconds wait);

private:
    std::string folder_;
    std::string pdf_; // the page-count requests' input: it must exist or no request goes out
    s_service_config config_;
    std::mutex mutex_;
    std::condition_variable answered_;
    int last_answer_ = 0;
    int owner_ = 0; // its address is the listener's key
    std::unique_ptr<CAsposeService> service_;
    std::thread stand_in_;
    bool connected_ = false;
};

} // namespace bench

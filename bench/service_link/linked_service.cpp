#include "linked_service.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <json/json.h>

#include "platform/named_semaphore.h"
#include "platform/unix_socket.h"
#include "service_link/frame_decoder.h"
#include "service_link/service_codes.h"

namespace bench {

namespace {

using namespace std::chrono_literals;

// Answers every request at once with a final result, like a service with nothing to do: three
// pages for a page count, 0 for anything else. Ends when the controller closes the sockets.
void answer_requests(const std::filesystem::path& results_path,
                     const std::filesystem::path& requests_path) {
    int error = 0;
    auto results = platform::unix_stream::connect(results_path, error);
    auto requests = platform::unix_stream::connect(requests_path, error);
    if (!results || !requests) {
        return;
    }
    struct answerer : IFrameSink {
        platform::unix_stream* out = nullptr;
        std::unique_ptr<Json::CharReader> reader{Json::CharReaderBuilder().newCharReader()};
        void on_frame(S_RPC_MESSAGE& request) override {
            Json::Value root;
            if (!reader->parse(request.body.data(), request.body.data() + request.body.size(),
                               &root, nullptr)) {
                return;
            }
            const int func = root["iFuncID"].asInt();
            const auto frame =
                encode_frame(build_result(kFinalResult, root["iTaskID"].asInt(), func,
                                          func == RPC_PDF_PAGE_COUNT ? 3 : 0, ""));
            int e = 0;
            out->write_all(frame.data(), frame.size(), e);
        }
        void on_drop(frame_drop, std::int32_t) override {}
    } sink;
    sink.out = results.get();
    CFrameDecoder decoder;
    std::string buffer(65536, '\0');
    for (;;) {
        const long n = requests->read_some(buffer.data(), buffer.size(), error);
        if (n <= 0) {
            return;
        }
        decoder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), sink);
    }
}

void run_stand_in(const std::filesystem::path& results, const std::filesystem::path& requests) {
    try {
        answer_requests(results, requests);
    } catch (...) {
        // The controller then sees no answers; the benchmark reports that.
    }
}

} // namespace

linked_service::linked_service() {
    folder_ = (std::filesystem::temp_directory_path() / "kalpora-bench-XXXXXX").native();
    if (::mkdtemp(folder_.data()) == nullptr) {
        folder_.clear();
        return;
    }
    pdf_ = folder_ + "/a.pdf";
    std::ofstream(pdf_, std::ios::binary) << "%PDF-1.4\n%%EOF\n";
    config_.result_pipe = folder_ + "/SR";
    config_.request_pipe = folder_ + "/SW";
    config_.ready_event = "/kalpora-bench-" + std::to_string(::getpid());
    config_.service_path = folder_ + "/none.exe"; // the stand-in runs in this process
    config_.ready_timeout = 0ms;
    service_ = std::make_unique<CAsposeService>(config_);
    service_->register_listener(&owner_, [this](S_RPC_RESULT& result) {
        const std::lock_guard lock(mutex_);
        last_answer_ = result.iTaskID;
        answered_.notify_one();
    });
    service_->init();
    stand_in_ = std::thread(run_stand_in, config_.result_pipe, config_.request_pipe);
    connected_ = true;
    // The first requests may go out before the request socket has accepted the stand-in: they
    // are never answered, so try until one is.
    for (int tries = 0; !round_trip(100ms); ++tries) {
        if (tries == 50) {
            connected_ = false;
            break;
        }
    }
}

linked_service::~linked_service() {
    // The controller closes the sockets, which ends the stand-in.
    service_.reset();
    if (stand_in_.joinable()) {
        stand_in_.join();
    }
    if (!folder_.empty()) {
        platform::named_semaphore::remove(config_.ready_event);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

bool linked_service::round_trip(std::chrono::milliseconds wait) {
    if (!connected_) {
        return false;
    }
    const int task = service_->pdf_page_count(pdf_, 0, &owner_);
    std::unique_lock lock(mutex_);
    return answered_.wait_for(lock, wait, [&] { return last_answer_ == task; });
}

} // namespace bench

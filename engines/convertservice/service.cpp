#include "convertservice/service.h"

#include <memory>

#include "convertservice/result_frames.h"
#include "convertservice/worker_pool.h"
#include "platform/named_semaphore.h"
#include "service_link/service_config.h"

namespace convertservice {
namespace {

std::unique_ptr<frame_channel> connect(const std::filesystem::path& socket) {
    int error = 0;
    auto stream = platform::unix_stream::connect(socket, error);
    return stream ? std::make_unique<frame_channel>(std::move(stream)) : nullptr;
}

bool is_quick(int func_id) {
    return func_id == RPC_PDF_PAGE_COUNT || func_id == RPC_PDF_IS_SCANNED;
}

bool is_known(int func_id) {
    return (func_id >= RPC_PDF_TO_OTHER && func_id <= RPC_PDF_IS_SCANNED) ||
           func_id == RPC_PDF_TO_JPEG_PAGES || func_id == RPC_IMAGE_TO_JPEG;
}

class request_router {
public:
    request_router(const service_options& options, frame_channel& results)
        : results_(results),
          quick_(options, "q", options.quick_workers, options.quick_timeout, sender()),
          conversions_(options, "c", options.conversion_workers, options.job_timeout, sender()) {}

    void route(const S_RPC_MESSAGE& frame) {
        auto parsed = parse_request(frame);
        if (parsed.status == request_status::empty)
            return; // no task id to answer
        auto& request = parsed.request;
        if (parsed.status == request_status::unreadable) {
            if (request.task_id != 0)
                results_.write(failure_frame(request, bad_request,
                                             "the request cannot be read: " + parsed.error));
            return;
        }
        if (!is_known(request.func_id)) {
            results_.write(failure_frame(request, unsupported,
                                         "unknown function " + std::to_string(request.func_id)));
            return;
        }
        (is_quick(request.func_id) ? quick_ : conversions_).submit(std::move(request), frame);
    }

private:
    frame_sender sender() {
        return [this](const S_RPC_MESSAGE& m) { results_.write(m); };
    }

    frame_channel& results_;
    worker_pool quick_;
    worker_pool conversions_;
};

} // namespace

int run_service(const service_options& options) {
    auto results = connect(options.sockets / kResultPipeName);
    auto requests = connect(options.sockets / kRequestPipeName);
    if (!results || !requests)
        return 1;
    request_router router(options, *results);
    int error = 0;
    if (auto ready = platform::named_semaphore::open(options.ready_event, error))
        ready->post();
    while (auto frame = requests->read())
        router.route(*frame);
    return 0;
}

} // namespace convertservice

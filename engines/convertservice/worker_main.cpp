#include "convertservice/worker_main.h"

#include <sys/resource.h>

#include "convertservice/frame_channel.h"
#include "convertservice/job_runner.h"
#include "convertservice/result_frames.h"
#include "platform/parent_death.h"

namespace convertservice {

int run_worker(const std::filesystem::path& socket, int parent, long long memory_mb) {
    if (parent > 0 && !platform::end_with_parent(parent))
        return 1;
#if !defined(__SANITIZE_ADDRESS__)
    // (Not under AddressSanitizer: it reserves terabytes of address space for its shadow memory,
    // so a bound on the address space would end every worker at its start.)
    if (memory_mb > 0) {
        const rlim_t bytes = static_cast<rlim_t>(memory_mb) * 1024 * 1024;
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
    }
#else
    (void)memory_mb;
#endif
    int error = 0;
    auto stream = platform::unix_stream::connect(socket, error);
    if (!stream)
        return 1;
    frame_channel channel(std::move(stream));
    job_runner runner;
    while (auto frame = channel.read()) {
        const auto parsed = parse_request(*frame);
        if (parsed.status != request_status::ok) { // the service never forwards these
            if (!channel.write(failure_frame(parsed.request, bad_request, parsed.error)))
                return 1;
            continue;
        }
        // Taken: from here on, an end of this process is this request's failure.
        if (!channel.write(progress_frame(parsed.request)))
            return 1;
        job_result result;
        try {
            result = runner.run(parsed.request);
        } catch (const std::exception& e) {
            result = job_result::failure(engine_failure, e.what());
        }
        if (!channel.write(final_frame(parsed.request, result)))
            return 1;
    }
    return 0;
}

} // namespace convertservice

// The cloud half of Word and Excel recognition: create the task, sign and upload the pages, poll
// the task, download the document.
#include <chrono>
#include <thread>

#include "cloud/http_client.h"
#include "cloud/ocr_jpeg_size.h"
#include "cloud/ocr_requests.h"
#include "cloud/ocr_service.h"
#include "cloud/server_api.h"
#include "foundation/install_settings.h"
#include "foundation/log.h"

namespace {

// Polling stops once a query has been sent with at least 7200 whole seconds elapsed, since the
// test is elapsed > 7199.
constexpr long long kPollLimitSeconds = 7199;
constexpr auto kPollInterval = std::chrono::milliseconds(1000);
// The query reply's code that means the document can be downloaded; any other code keeps the poll
// going.
constexpr int kDocumentReady = 200;

} // namespace

// Pages are numbered from 1 in list order, and each is sized, signed and uploaded before the next.
// The first failure returns at once, with earlier pages already sent: -1 unreadable JPEG, -2 sign
// request failed, -3 sign reply refused, -4 upload failed. An empty list returns 0 having sent
// nothing.
int COcrService::upload_pages(const std::vector<std::string>& pages, std::int64_t task_id) {
    // Read once per call; every page goes to this host, not to the sign reply's server field.
    const std::string upload_host = foundation::install_settings().oss_upload_host;
    int page = 0;
    for (const auto& path : pages) {
        ++page;
        const auto size = cloud::jpeg_file_size(path);
        if (!size)
            return -1;
        std::string reply;
        if (net::post_json(cloud::api_url("ocr/oss_sign"),
                           cloud::sign_body(task_id, page, size->width, size->height), reply) != 0)
            return -2;
        ocr_task_reply sign;
        if (parse_task_reply(reply, sign) != 0)
            return -3;
        std::string response; // not examined: storage answers the upload in its own way
        if (net::post_multipart(path, upload_host, cloud::upload_fields(sign), response) != 0)
            return -4;
    }
    return 0;
}

int COcrService::wait_for_result(std::int64_t task_id, std::string& download_url) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Sent with every query as cost_time and counted from the first query, which therefore
        // sends 0.
        const long long elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
        std::string reply;
        if (net::post_json(cloud::api_url("ocr/query_task_abbyy"),
                           cloud::query_body(task_id, elapsed), reply) != 0)
            return -1;
        ocr_query_reply query;
        // A reply that fails to parse is treated like one that is not ready yet.
        if (parse_query_reply(reply, query) == 0 && query.code == kDocumentReady) {
            download_url = query.download_url;
            return 0;
        }
        // Checked after the query, so a stop or the time limit still lets that last answer count.
        if (elapsed > kPollLimitSeconds || stopped())
            return -2;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// The codes of the steps count down from `first_code` (the create-task transfer).
int COcrService::cloud_document(const std::string& create_body,
                                const std::vector<std::string>& pages,
                                const std::string& output_path, int first_code) {
    std::string reply;
    // With first_code -10 the results are: -10 create request failed, -11 reply refused, -12
    // upload failed, -13 polling failed or stopped, -14 download failed.
    if (net::post_json(cloud::api_url("ocr/create_task"), create_body, reply) != 0)
        return first_code;
    ocr_task_reply task;
    if (parse_task_reply(reply, task) != 0)
        return first_code - 1;
    std::string url = task.download_url;
    // A task whose reply already carries a download address skips the upload and the polling.
    if (url.empty()) {
        if (const int status = upload_pages(pages, task.task_id); status != 0) {
            log_error("[COcrService]task %lld: page upload failed (%d)",
                      static_cast<long long>(task.task_id), status);
            return first_code - 2;
        }
        if (wait_for_result(task.task_id, url) != 0)
            return first_code - 3;
    }
    if (net::download_file(url, output_path) != 0)
        return first_code - 4;
    return 0;
}

#pragma once
// The frames the service sends back for a request: the final result and the progress notice.

#include "convertservice/job_result.h"
#include "service_link/service_requests.h"

namespace convertservice {

// Whether the caller expects a progress notice when the work on this function begins.
bool sends_progress(int func_id);

// Whether the function answers with the page-count conventions (a count, -1 password, -2 damaged)
// rather than 0 and an error code.
bool answers_with_count(int func_id);

S_RPC_MESSAGE final_frame(const s_service_request& request, const job_result& result);
S_RPC_MESSAGE progress_frame(const s_service_request& request);

// The final result for a failure the service itself detected (time-out, crashed worker, bad
// request): the code, or -2 "cannot be read" for the counting functions.
S_RPC_MESSAGE failure_frame(const s_service_request& request, int code, const std::string& text);

} // namespace convertservice

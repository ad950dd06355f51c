#include "convertservice/result_frames.h"

namespace convertservice {

bool sends_progress(int func_id) {
    switch (func_id) {
    case RPC_PDF_TO_OTHER:
    case RPC_OFFICE_TO_PDF:
    case RPC_IMAGES_TO_PDF:
    case RPC_PDF_OPERATION:
    case RPC_PDF_MERGE:
        return true;
    default:
        return false;
    }
}

bool answers_with_count(int func_id) {
    return func_id == RPC_OFFICE_PAGE_COUNT || func_id == RPC_PDF_PAGE_COUNT ||
           func_id == RPC_PDF_IS_SCANNED;
}

S_RPC_MESSAGE final_frame(const s_service_request& request, const job_result& result) {
    return build_result(kFinalResult, request.task_id, request.func_id, result.value,
                        result.message);
}

S_RPC_MESSAGE progress_frame(const s_service_request& request) {
    return build_result(kProgressNotice, request.task_id, request.func_id, 0, "");
}

S_RPC_MESSAGE failure_frame(const s_service_request& request, int code, const std::string& text) {
    const int value = answers_with_count(request.func_id) ? PAGE_COUNT_UNREADABLE : code;
    return final_frame(request, job_result::failure(value, text));
}

} // namespace convertservice

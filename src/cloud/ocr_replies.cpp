// Readers of the recognition endpoints' replies.
#include <exception>

#include "cloud/api_reply.h"
#include "cloud/ocr_service.h"

// Fills out only when the reply parses and reports success. It returns -1 for a reply that is not
// a success and -2 for any exception while reading it. The record is built in a local and then
// moved, so on failure out is left as it was.
int COcrService::parse_task_reply(const std::string& reply, ocr_task_reply& out) {
    try {
        const auto parsed = cloud::ApiReply::from_utf8(reply);
        if (!parsed.success())
            return -1;
        ocr_task_reply read;
        read.task_id = parsed.data_int64("task_id");
        read.OSSAccessKeyId = parsed.data_text("OSSAccessKeyId");
        read.policy = parsed.data_text("policy");
        read.signature = parsed.data_text("signature");
        read.server = parsed.data_text("server");
        read.key = parsed.data_text("key");
        // Read as a number; upload_fields turns it back into decimal text for the form.
        read.success_action_status = parsed.data_int("success_action_status");
        read.callback = parsed.data_text("callback");
        read.download_url = parsed.data_text("download_url");
        out = std::move(read);
        return 0;
    } catch (const std::exception&) {
        return -2;
    }
}

// Same contract as parse_task_reply, for the poll's code and download address.
int COcrService::parse_query_reply(const std::string& reply, ocr_query_reply& out) {
    try {
        const auto parsed = cloud::ApiReply::from_utf8(reply);
        if (!parsed.success())
            return -1;
        ocr_query_reply read;
        read.code = parsed.data_int("code");
        read.download_url = parsed.data_text("download_url");
        out = std::move(read);
        return 0;
    } catch (const std::exception&) {
        return -2;
    }
}

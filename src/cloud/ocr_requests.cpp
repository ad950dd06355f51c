/*
 * Builds the recognition requests: JSON bodies for task creation, page signing and polling,
 * written by snprintf into fixed buffers. It also builds the storage upload's form fields from a
 * sign reply and maps a conversion type to the server's function id.
 */
#include "cloud/ocr_requests.h"

#include <cstdio>

#include "cloud/ocr_service.h"

namespace cloud {
namespace {

constexpr int kExcelFuncId = 2;
constexpr int kWordFuncId = 1;
constexpr int kImageExcelConvtype = 20;
constexpr int kPdfExcelConvtype = 2;

// The server reads task ids as 32-bit numbers.
int wire_task_id(std::int64_t task_id) {
    // Keeps the low 32 bits as a signed value: 4294967297 is sent as 1.
    return static_cast<int>(static_cast<std::int32_t>(task_id));
}

template <std::size_t Size, class... Args>
std::string formatted(const char* format, Args... args) {
    char buffer[Size];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    // An encoding error from snprintf gives an empty string.
    return length < 0 ? std::string() : std::string(buffer);
}

} // namespace

int image_func_id(int convtype) {
    // Conversion type 20 maps to the Excel id 2; every other type maps to the Word id 1.
    return convtype == kImageExcelConvtype ? kExcelFuncId : kWordFuncId;
}

int pdf_func_id(int convtype) {
    return convtype == kPdfExcelConvtype ? kExcelFuncId : kWordFuncId;
}

std::string image_task_body(int func_id, const std::string& file_md5) {
    return formatted<512>(
        R"({"total_page":1,"ocr_type":"2","page_range":"1-1","func_id":%d,"file_md5":"%s"})",
        func_id, file_md5.c_str());
}

std::string pdf_task_body(int total_pages, int page_begin, int page_end, int func_id,
                          const std::string& file_md5, bool one_sheet) {
    // option is inverted: one_sheet true sends 0. For example, pdf_task_body(10, 3, 5, 2, md5,
    // true) gives total_page 10, page_range "3-5", func_id 2 and option 0.
    return formatted<1024>(R"({"total_page":%d,"ocr_type":2,"page_range":"%d-%d","func_id":%d,)"
                           R"("file_md5":"%s","option":%d})",
                           total_pages, page_begin, page_end, func_id, file_md5.c_str(),
                           one_sheet ? 0 : 1);
}

std::string sign_body(std::int64_t task_id, int page, int width, int height) {
    return formatted<1024>(R"({"task_id":%d,"page":%d,"width":%d,"height":%d})",
                           wire_task_id(task_id), page, width, height);
}

std::string query_body(std::int64_t task_id, long long cost_seconds) {
    return formatted<512>(R"({"task_id":%d,"cost_time":%lld})", wire_task_id(task_id),
                          cost_seconds);
}

std::map<std::string, std::string> upload_fields(const ocr_task_reply& sign) {
    // The sign reply's task_id, server and download_url are not among these fields.
    return {{"OSSAccessKeyId", sign.OSSAccessKeyId},
            {"policy", sign.policy},
            {"signature", sign.signature},
            {"key", sign.key},
            {"success_action_status", std::to_string(sign.success_action_status)},
            {"callback", sign.callback}};
}

} // namespace cloud

#pragma once
// The request bodies of the recognition endpoints and the upload form of one page. Pure
// functions; any thread; never throw except std::bad_alloc. Task ids go out as 32-bit decimals,
// whatever width the server gave them.

#include <cstdint>
#include <map>
#include <string>

struct ocr_task_reply;

namespace cloud {

// "func_id": 2 for an Excel workbook, 1 for a Word document.
int image_func_id(int convtype); // 2 exactly for convtype 20
int pdf_func_id(int convtype);   // 2 exactly for convtype 2

// "ocr/create_task" for one image.
std::string image_task_body(int func_id, const std::string& file_md5);
// "ocr/create_task" for a PDF: "option" is 0 when every page goes on one sheet, else 1.
std::string pdf_task_body(int total_pages, int page_begin, int page_end, int func_id,
                          const std::string& file_md5, bool one_sheet);
// "ocr/oss_sign" for page `page` (from 1) of the task.
std::string sign_body(std::int64_t task_id, int page, int width, int height);
// "ocr/query_task_abbyy" after `cost_seconds` of polling.
std::string query_body(std::int64_t task_id, long long cost_seconds);

// The upload form's text fields from an "ocr/oss_sign" reply.
std::map<std::string, std::string> upload_fields(const ocr_task_reply& sign);

} // namespace cloud

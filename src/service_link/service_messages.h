#pragma once
// The JSON bodies of the service protocol: one request builder per service function, the reader
// of results, and the extension of each output format.
//
// Request texts (paths, passwords) are the program's GBK bytes and go into the JSON unchanged;
// result bodies are UTF-8 and their text reaches the caller as GBK. Every function here is
// stateless, thread-safe and never throws.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service_link/rpc_message.h"
#include "service_link/service_codes.h"

struct S_RPC_RESULT {
    std::int32_t iKind = 0; // kFinalResult or kProgressNotice
    std::int32_t iTaskID = 0;
    std::int32_t iFuncID = 0;
    std::int32_t iReturnValue = 0;
    std::int32_t iGroup = 0;     // caller's group tag, from the task's registration
    std::int32_t iItemIndex = 0; // caller's item tag, from the task's registration
    std::string strMsg;          // GBK
    bool bCancelled = false;     // the caller cancelled the task: callbacks ignore the result
};

// The PDF-to-other tab's options; which of them is sent depends on the output format.
struct s_pdf_to_other_options {
    bool easy_edit = false; // doc, docx, pptx: "易于编辑" rather than "保持排版"
    bool one_sheet = false; // xls, xlsx: all pages into one worksheet
    bool one_image = false; // jpg, png, bmp, tiff: all pages into one image
    int image_setting = 300;
};

// The PDF tools tab's options; which of them is sent depends on the operation.
struct s_pdf_tool_options {
    std::string password;              // 704, 705
    std::string image_format = "jpg";  // 703
    bool advanced_compression = false; // 702
    int quality = 30;                  // 702
    int split_mode = 0;                // 701: 0 by page count, 1 at fixed points, 2 page ranges
    int pages_per_file = 1;            // 701
    std::vector<int> split_positions;  // 701
};

struct s_pdf_to_other_request { // 100
    int export_format = 0;
    std::string input;
    std::string output;
    std::vector<int> excluded_pages;
    s_pdf_to_other_options options;
};

struct s_office_to_pdf_request { // 101
    int import_format = INPUT_WORD;
    std::string input;
    std::string output;
    std::vector<int> excluded_pages; // Word: first and last page of the chosen range
    std::string extra_text;          // Word only
    bool one_page = false;           // Excel only: each sheet fitted on one page
};

struct s_images_to_pdf_request { // 102
    std::vector<std::string> images;
    std::string output;
    bool uniform_size = false;
    int uniform_mode = 0; // 0 uniform height, 1 uniform width
    bool compress = false;
};

struct s_office_page_count_request { // 103
    int import_format = INPUT_WORD;
    std::string path;
};

struct s_pdf_path_request { // 104, 107
    std::string path;
};

struct s_pdf_operation_request { // 105
    int operation = 0;
    std::string input;
    std::string output;
    std::vector<int> excluded_pages;
    s_pdf_tool_options options;
};

struct s_pdf_merge_request { // 106
    std::vector<std::string> inputs;
    std::string output;
    std::vector<std::vector<int>> excluded_pages; // one list per input, in the same order
};

struct s_pdf_to_jpeg_pages_request { // 110
    std::string pdf;
    std::string folder;
    std::vector<int> excluded_pages;
};

struct s_image_to_jpeg_request { // 111
    std::string image;
    std::string jpeg;
};

// Builders: a complete request of kind 0 whose body is the styled JSON text, or a message with
// length 0 and no body when the input of a checked function (104, 105, 107, 110, 111) does not
// exist or the JSON cannot be made.
S_RPC_MESSAGE build_request(int func_id, int task_id, const s_pdf_to_other_request& args);
S_RPC_MESSAGE build_request(int func_id, int task_id, const s_office_to_pdf_request& args);
S_RPC_MESSAGE build_request(int func_id, int task_id, const s_images_to_pdf_request& args);
S_RPC_MESSAGE build_request(int func_id, int task_id, const s_office_page_count_request& args);
S_RPC_MESSAGE build_request(int func_id, int task_id, const s_pdf_path_request& args);
S_RPC_MESSAGE build_request(int func_id, int task_id, const s_pdf_operation_request& args);
S_RPC_MESSAGE build_request(int func_id, int task_id, const s_pdf_merge_request& args);
S_RPC_MESSAGE build_request(int func_id, int task_id, const s_pdf_to_jpeg_pages_request& args);
S_RPC_MESSAGE build_request(int func_id, int task_id, const s_image_to_jpeg_request& args);

// Reads a result: kind from the header, ids, value and text from the first `length` bytes of the
// body. A body that is not JSON reads as all zeros and empty text (task id 0 reaches no caller).
// nullopt when a member has the wrong type (a text where a number belongs, an object, ...) or the
// root is not an object: such a message is dropped.
std::optional<S_RPC_RESULT> parse_result(const S_RPC_MESSAGE& message);

// What the service side sends: a result frame whose "strMsg" is the given UTF-8 text.
S_RPC_MESSAGE build_result(std::int32_t kind, int task_id, int func_id, int return_value,
                           const std::string& msg_utf8);

// Extension text of an output format code ("doc", "docx", ...); "bak" for an unknown code.
std::string format_extension(int format);

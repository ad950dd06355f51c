#pragma once
// The rules of the PDF tools page's jobs, without a window: the six operations, which items may
// start, the output each job writes, the request options and the merge request.
//
// Texts and paths are GBK; folders end with "/". Pure functions except name_pdf_tool_output,
// which makes the folder of a split or extraction (jobs/output_names.h). Any thread; never throw.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/list_items.h"
#include "service_link/service_messages.h"

namespace jobs {

// The operation ids of the page's options (sent in "iPdfOption"; merging goes through 106).
enum pdf_tool_operation : int {
    pdf_op_merge = 700,
    pdf_op_split = 701,
    pdf_op_compress = 702,
    pdf_op_extract_images = 703,
    pdf_op_decrypt = 704,
    pdf_op_encrypt = 705,
};

// One operation option of the page.
struct PdfToolOperation {
    std::string_view option; // the option's control name ("mergeOpt")
    int operation = 0;
    int convtype = 0;
    int options_page = 0; // the page of "miscTabs" it shows
};

// The operation of an option name; nothing for another name.
std::optional<PdfToolOperation> pdf_tool_operation_of_option(std::string_view option);
// The operation of an id; nothing for an id outside 700..705.
std::optional<PdfToolOperation> pdf_tool_operation_of_id(int operation);

// Whether a job of the operation may start for the item: a readable item without a password, or
// an item with a password when decrypting.
bool pdf_tool_can_start(const s_pdf_options_list_item& item, int operation);

// The image formats of the extraction page's "excelFormatCb", by its item (JPG, PNG, BMP, TIFF);
// "jpg" for any other item.
std::string extraction_image_format(int combo_item);

// Names the output of the item's job and writes it into the item (operation, convtype,
// output_dir, output_path, output_is_folder). base_dir is the export folder when the user saves
// there, else empty (the source's folder). Split and extraction write a new folder
// "<stem>_PDF拆分/" or "<stem>_PDF图片提取/", made at once, with the path "<stem>.pdf" in it; the
// others one file "<stem>_PDF合并.pdf" (and _PDF压缩, _PDF解密, _PDF加密) never replacing an
// existing one. The failure's message when no name could be given (the item is then unchanged
// but for operation and convtype).
std::optional<std::string> name_pdf_tool_output(s_pdf_options_list_item& item,
                                                const PdfToolOperation& operation,
                                                const std::string& base_dir);

// What a merge of the list sends: the items taken (checked, readable, without a password, in list
// order), their paths and their excluded pages.
struct MergeBatch {
    std::vector<std::shared_ptr<s_pdf_options_list_item>> items;
    std::vector<std::string> inputs;
    std::vector<std::vector<int>> excluded_pages;
};
MergeBatch build_merge_batch(const std::vector<std::shared_ptr<s_pdf_options_list_item>>& list);

} // namespace jobs

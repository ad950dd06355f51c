#include "jobs/pdf_tools_jobs.h"

#include <array>

#include "foundation/text.h"
#include "jobs/outcome_report.h"
#include "jobs/output_names.h"

namespace jobs {
namespace {

constexpr std::array<PdfToolOperation, 6> kOperations{{
    {"mergeOpt", pdf_op_merge, kind_merge_pdf, 0},
    {"splitOpt", pdf_op_split, kind_split_pdf, 1},
    {"compressOpt", pdf_op_compress, kind_compress_pdf, 2},
    {"extractOpt", pdf_op_extract_images, kind_extract_images, 3},
    {"encryptOpt", pdf_op_encrypt, kind_encrypt_pdf, 4},
    {"decryptOpt", pdf_op_decrypt, kind_decrypt_pdf, 5},
}};

// The output's suffix after the stem (UTF-8).
std::string_view suffix_of(int operation) {
    switch (operation) {
    case pdf_op_merge:
        return "_PDF合并";
    case pdf_op_split:
        return "_PDF拆分";
    case pdf_op_compress:
        return "_PDF压缩";
    case pdf_op_extract_images:
        return "_PDF图片提取";
    case pdf_op_decrypt:
        return "_PDF解密";
    default:
        return "_PDF加密";
    }
}

} // namespace

std::optional<PdfToolOperation> pdf_tool_operation_of_option(std::string_view option) {
    for (const auto& entry : kOperations)
        if (entry.option == option)
            return entry;
    return std::nullopt;
}

std::optional<PdfToolOperation> pdf_tool_operation_of_id(int operation) {
    for (const auto& entry : kOperations)
        if (entry.operation == operation)
            return entry;
    return std::nullopt;
}

bool pdf_tool_can_start(const s_pdf_options_list_item& item, int operation) {
    if (operation == pdf_op_decrypt && item.encrypted)
        return true;
    return item.readable && !item.encrypted;
}

std::string extraction_image_format(int combo_item) {
    constexpr std::array<const char*, 4> kFormats{"jpg", "png", "bmp", "tiff"};
    return combo_item >= 0 && combo_item < static_cast<int>(kFormats.size()) ? kFormats[combo_item]
                                                                             : "jpg";
}

std::optional<std::string> name_pdf_tool_output(s_pdf_options_list_item& item,
                                                const PdfToolOperation& operation,
                                                const std::string& base_dir) {
    item.operation = operation.operation;
    item.convtype = operation.convtype;
    const std::string base = output_name_base(item.source_dir, !base_dir.empty(), base_dir);
    const std::string suffix = utility::utf8_to_gbk(suffix_of(operation.operation));
    const bool folder =
        operation.operation == pdf_op_split || operation.operation == pdf_op_extract_images;
    const s_output_name name = folder ? output_name_folder(base, item.stem, suffix, "pdf")
                                      : output_name_file(base, item.stem + suffix, "pdf");
    if (!apply_output_name(item, name))
        return name.error;
    return std::nullopt;
}

MergeBatch build_merge_batch(const std::vector<std::shared_ptr<s_pdf_options_list_item>>& list) {
    MergeBatch batch;
    for (const auto& item : list) {
        if (!item || !item->checked || !pdf_tool_can_start(*item, pdf_op_merge))
            continue;
        batch.items.push_back(item);
        batch.inputs.push_back(item->source_path);
        batch.excluded_pages.push_back(item->excluded_pages);
    }
    return batch;
}

} // namespace jobs

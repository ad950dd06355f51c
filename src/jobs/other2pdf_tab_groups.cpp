#include "jobs/other2pdf_tab_groups.h"

#include <algorithm>
#include <array>

#include "foundation/text.h"
#include "jobs/tab_common.h"
#include "service_link/service_codes.h"

namespace jobs {
namespace {

const std::array<Other2PdfGroup, kOther2PdfGroups> kGroups{{
    {"fromWordOpt", "Word2PdfList", INPUT_WORD, 7, {".doc", ".docx"}},
    {"fromImageOpt", "Img2PdfList", INPUT_IMAGE, 10, {".png", ".jpg", ".jpeg"}},
    {"fromPptOpt", "Ppt2PdfList", INPUT_POWERPOINT, 9, {".ppt", ".pptx"}},
    {"fromExcelOpt", "Excel2PdfList", INPUT_EXCEL, 8, {".xls", ".xlsx"}},
}};

// The display names of the file dialog's filter (UTF-8).
constexpr std::array<std::string_view, kOther2PdfGroups> kFilterNames{"Word文件", "图片文件",
                                                                      "PPT文件", "Excel文件"};

// "*.doc" + separator + "*.docx" ...
std::string joined_patterns(int group, std::string_view separator) {
    std::string text;
    for (const auto& extension : other2pdf_group(group).extensions) {
        if (!text.empty())
            text += separator;
        text += "*";
        text += extension;
    }
    return text;
}

} // namespace

bool is_other2pdf_group(int group) {
    return group >= 0 && group < kOther2PdfGroups;
}

const Other2PdfGroup& other2pdf_group(int group) {
    return kGroups[is_other2pdf_group(group) ? static_cast<std::size_t>(group) : 0];
}

std::optional<int> group_of_option(std::string_view name) {
    for (int g = 0; g < kOther2PdfGroups; ++g)
        if (kGroups[static_cast<std::size_t>(g)].option == name)
            return g;
    return std::nullopt;
}

std::optional<int> group_of_list_class(std::string_view class_name) {
    for (int g = 0; g < kOther2PdfGroups; ++g)
        if (kGroups[static_cast<std::size_t>(g)].list_class == class_name)
            return g;
    return std::nullopt;
}

bool accepts_extension(int group, std::string_view path) {
    const auto& accepted = other2pdf_group(group).extensions;
    return std::any_of(accepted.begin(), accepted.end(), [path](const std::string& extension) {
        return has_extension(path, extension);
    });
}

ExtensionSplit split_by_extension(int group, const std::vector<std::string>& paths) {
    auto filtered = filter_by_extension(paths, other2pdf_group(group).extensions);
    return {std::move(filtered.accepted), filtered.refused_any};
}

std::string wrong_extension_hint(int group) {
    return utility::utf8_to_gbk("文件扩展应为(" + joined_patterns(group, ",") + ")");
}

toolkit::file_filter group_file_filter(int group) {
    const auto patterns = joined_patterns(group, ";");
    const auto name = std::string(kFilterNames[is_other2pdf_group(group) ? group : 0]);
    return {utility::utf8_to_gbk(name + "(" + patterns + ")"), patterns};
}

} // namespace jobs

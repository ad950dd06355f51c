#pragma once
// The other-to-PDF tab's four source groups and what each accepts: the group option, the list
// class of its layout, the file-dialog filter, the import format sent to the service, the
// conversion kind of its reports, the accepted extensions and the hint shown for other files.
//
//   group 0  Word        fromWordOpt   Word2PdfList   70  kind 7   .doc .docx
//   group 1  images      fromImageOpt  Img2PdfList    71  kind 10  .png .jpg .jpeg
//   group 2  PowerPoint  fromPptOpt    Ppt2PdfList    72  kind 9   .ppt .pptx
//   group 3  Excel       fromExcelOpt  Excel2PdfList  73  kind 8   .xls .xlsx
//
// Pure functions on GBK texts; any thread; never throw.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"

namespace jobs {

inline constexpr int kOther2PdfGroups = 4;
inline constexpr int kWordGroup = 0;
inline constexpr int kImageGroup = 1;
inline constexpr int kPowerPointGroup = 2;
inline constexpr int kExcelGroup = 3;

struct Other2PdfGroup {
    std::string_view option;             // the group's option in "file2pdfGrp"
    std::string_view list_class;         // the class name of its list in the layout
    int import_format = 0;               // INPUT_WORD ... INPUT_EXCEL
    int convtype = 0;                    // conversion kind of its reports
    std::vector<std::string> extensions; // lower case, with the dot
};

// The group's row; a number outside 0..3 gives group 0's.
const Other2PdfGroup& other2pdf_group(int group);
bool is_other2pdf_group(int group);

// The group of an option or list class name; nothing for another name.
std::optional<int> group_of_option(std::string_view name);
std::optional<int> group_of_list_class(std::string_view class_name);

// Whether the path's extension is one of the group's, compared without regard to case.
bool accepts_extension(int group, std::string_view path);

// The paths the group accepts, in order, and whether any was left out.
struct ExtensionSplit {
    std::vector<std::string> accepted;
    bool dropped_any = false;
};
ExtensionSplit split_by_extension(int group, const std::vector<std::string>& paths);

// "文件扩展应为(*.doc,*.docx)" and the like (GBK).
std::string wrong_extension_hint(int group);

// The file dialog's filter of the group: "Word文件(*.doc;*.docx)" with "*.doc;*.docx" (GBK).
toolkit::file_filter group_file_filter(int group);

} // namespace jobs

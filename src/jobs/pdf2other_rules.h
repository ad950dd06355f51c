#pragma once
// The rules of the PDF-to-other tab's jobs, apart from any window: which output a target option
// and a format box choose, which back end a job goes to, when the recognition page limit keeps a
// job from starting, how its output is named, and what a failure says.
//
// Pure functions over plain values and job items; any thread; never throw.

#include <optional>
#include <string>
#include <string_view>

#include "jobs/list_items.h"
#include "jobs/output_names.h"
#include "jobs/tab_common.h"

namespace jobs {

// One target option of the tab: the output it chooses and the options page it shows.
struct s_pdf2other_target {
    std::string_view option; // "toWordOpt", ...
    int format = 0;          // service format id chosen when the option is selected
    int convtype = 0;        // conversion kind (outcome_report.h)
    int misc_page = 0;       // page of "miscTabs"
};

// The target of an option name; nothing for another name.
std::optional<s_pdf2other_target> pdf2other_target(std::string_view option);

// The format a format box's choice stands for ("wordFormatCb", "imgFormatCb", "excelFormatCb",
// "cadFormatCb"); nothing for another box. An image choice beyond the list gives JPG.
std::optional<int> pdf2other_box_format(std::string_view box, int choice);

// The recognition option of an options page: "ocrRo" (Word), "ocrRo1" (Excel), "ocrRo2" (text);
// empty for a page without one.
std::string_view pdf2other_ocr_option(int misc_page);

enum class pdf2other_backend {
    service,      // the conversion service (every output)
    cad,          // pdf2cad.exe on the CAD pool
    ocr_document, // recognition to Word or Excel
    ocr_text,     // recognition to text (ocrtxt.exe)
};

// Word, Excel and text of a scanned document with recognition on go to recognition; CAD to
// pdf2cad; everything else to the service.
pdf2other_backend pdf2other_backend_for(int convtype, int target_format, bool ocr_on, bool scanned);

// A scanned document of more than 100 pages is not recognised to Word or Excel.
inline constexpr int kOcrPageLimit = 100;
bool ocr_page_limit_applies(int convtype, bool ocr_on, bool scanned, int selected_pages);

// Names the item's output for its target_format and convtype: images and CAD drawings get a new
// folder "<stem>_<ext>/" (or "<stem>_<ext>(i)/") holding "<stem>.<ext>"; every other output is the
// file "<stem>.<ext>", made unique. The base folder is the export folder when the user saves
// there, else the source's folder. Sets target_ext and, on success, the output fields.
s_output_name name_pdf2other_output(S_PDF_2_OTHER_LIST_ITEM& item, const s_export_choice& choice);

// The text of a failed job for the report: the message; for a non-zero code "  ErrorCode=" and the
// code, then "  bDoOcr=" and 0 or 1.
std::string pdf2other_report_text(const std::string& message, int code, bool ocr_used);

} // namespace jobs

/*
 * Maps the tab's control names and choices to targets, formats and back ends through one lookup
 * table and a few switches, and names each job's output. No function keeps state. An unknown name
 * comes back as an empty optional or an empty view rather than as an error.
 */
#include "jobs/pdf2other_rules.h"

#include <array>

#include "jobs/outcome_report.h"
#include "service_link/service_codes.h"
#include "service_link/service_messages.h"

namespace jobs {
namespace {

// The last field is the index of the options page under "miscTabs". The format is the one a target
// starts with, before any format box changes it.
constexpr std::array<s_pdf2other_target, 7> kTargets{{
    {"toWordOpt", FORMAT_DOCX, kind_pdf_to_word, 0},
    {"toImageOpt", FORMAT_JPG, kind_pdf_to_image, 1},
    {"toPptOpt", FORMAT_PPTX, kind_pdf_to_ppt, 2},
    {"toExcelOpt", FORMAT_XLSX, kind_pdf_to_excel, 3},
    {"toCadOpt", FORMAT_DWG, kind_pdf_to_cad, 4},
    {"toHtmlOpt", FORMAT_HTML, kind_pdf_to_html, 5},
    {"toTxtOpt", FORMAT_TXT, kind_pdf_to_text, 6},
}};

} // namespace

// This is a linear search over seven entries. Names compare exactly, case included.
std::optional<s_pdf2other_target> pdf2other_target(std::string_view option) {
    for (const auto& target : kTargets) {
        if (target.option == option) {
            return target;
        }
    }
    return std::nullopt;
}

std::optional<int> pdf2other_box_format(std::string_view box, int choice) {
    if (box == "wordFormatCb") {
        return choice == 1 ? FORMAT_DOC : FORMAT_DOCX;
    }
    if (box == "imgFormatCb") {
        constexpr std::array<int, 4> kImages{FORMAT_JPG, FORMAT_PNG, FORMAT_BMP, FORMAT_TIFF};
        // Choice 2 gives BMP. A choice of -1 or of 4 and above falls back to JPG.
        return choice >= 0 && choice < static_cast<int>(kImages.size()) ? kImages[choice]
                                                                        : FORMAT_JPG;
    }
    if (box == "excelFormatCb") {
        return choice == 1 ? FORMAT_XLS : FORMAT_XLSX;
    }
    if (box == "cadFormatCb") {
        return choice == 1 ? FORMAT_DXF : FORMAT_DWG;
    }
    return std::nullopt;
}

// Pages 0, 3 and 6 are the misc_page values of the Word, Excel and text targets in kTargets.
std::string_view pdf2other_ocr_option(int misc_page) {
    switch (misc_page) {
    case 0:
        return "ocrRo";
    case 3:
        return "ocrRo1";
    case 6:
        return "ocrRo2";
    default:
        return {};
    }
}

pdf2other_backend pdf2other_backend_for(int convtype, int target_format, bool ocr_on,
                                        bool scanned) {
    switch (convtype) {
    case kind_pdf_to_word:
    case kind_pdf_to_excel:
    case kind_pdf_to_text:
        // Recognition needs both the user's choice and a scanned source, so a PDF that is not
        // scanned stays on the service even with recognition ticked. Example: Excel with
        // FORMAT_XLSX, recognition on and scanned gives ocr_document, while text with FORMAT_TXT
        // gives ocr_text.
        if (ocr_on && scanned) {
            return target_format == FORMAT_TXT ? pdf2other_backend::ocr_text
                                               : pdf2other_backend::ocr_document;
        }
        return pdf2other_backend::service;
    case kind_pdf_to_cad:
        return pdf2other_backend::cad;
    default:
        return pdf2other_backend::service;
    }
}

// Text output has no limit. With 150 scanned pages and recognition on, text gives false and Word
// gives true. Exactly 100 pages gives false.
bool ocr_page_limit_applies(int convtype, bool ocr_on, bool scanned, int selected_pages) {
    return (convtype == kind_pdf_to_word || convtype == kind_pdf_to_excel) && ocr_on && scanned &&
           selected_pages > kOcrPageLimit;
}

s_output_name name_pdf2other_output(S_PDF_2_OTHER_LIST_ITEM& item, const s_export_choice& choice) {
    item.target_ext = format_extension(item.target_format);
    const std::string base =
        output_name_base(item.source_dir, choice.use_export_dir, choice.export_dir);
    s_output_name name;
    // Example: stem "scan" with extension "jpg" asks for a folder named from "scan" and "_jpg".
    if (item.convtype == kind_pdf_to_image || item.convtype == kind_pdf_to_cad) {
        name = output_name_folder(base, item.stem, "_" + item.target_ext, item.target_ext);
    } else {
        name = output_name_file(base, item.stem, item.target_ext);
    }
    // The output fields are written into the caller's item only here, after the name has been
    // chosen.
    apply_output_name(item, name);
    return name;
}

std::string pdf2other_report_text(const std::string& message, int code, bool ocr_used) {
    return error_text_with_ocr(message, code, ocr_used);
}

} // namespace jobs

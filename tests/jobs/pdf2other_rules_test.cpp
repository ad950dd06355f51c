// The PDF-to-other tab's job rules without a window: targets and format boxes, back ends, the
// recognition page limit, output names and what a failure says.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "jobs/outcome_report.h"
#include "jobs/pdf2other_rules.h"
#include "service_link/service_codes.h"
#include "support/temp_dir.h"

namespace {

using jobs::pdf2other_backend;

TEST(pdf2other_rules, targets_and_format_boxes) {
    struct target_case {
        const char* option;
        int format;
        int convtype;
        int page;
        const char* ocr_option;
    };
    const target_case targets[] = {
        {"toWordOpt", FORMAT_DOCX, 1, 0, "ocrRo"}, {"toImageOpt", FORMAT_JPG, 4, 1, ""},
        {"toPptOpt", FORMAT_PPTX, 3, 2, ""},       {"toExcelOpt", FORMAT_XLSX, 2, 3, "ocrRo1"},
        {"toCadOpt", FORMAT_DWG, 17, 4, ""},       {"toHtmlOpt", FORMAT_HTML, 5, 5, ""},
        {"toTxtOpt", FORMAT_TXT, 6, 6, "ocrRo2"},
    };
    for (const auto& t : targets) {
        const auto target = jobs::pdf2other_target(t.option);
        ASSERT_TRUE(target) << t.option;
        EXPECT_EQ(target->format, t.format) << t.option;
        EXPECT_EQ(target->convtype, t.convtype) << t.option;
        EXPECT_EQ(target->misc_page, t.page) << t.option;
        EXPECT_EQ(jobs::pdf2other_ocr_option(t.page), t.ocr_option) << t.option;
    }
    EXPECT_FALSE(jobs::pdf2other_target("convertBtn"));

    struct box_case {
        const char* box;
        int choice;
        int format;
    };
    const box_case boxes[] = {
        {"wordFormatCb", 0, FORMAT_DOCX},  {"wordFormatCb", 1, FORMAT_DOC},
        {"imgFormatCb", 0, FORMAT_JPG},    {"imgFormatCb", 1, FORMAT_PNG},
        {"imgFormatCb", 2, FORMAT_BMP},    {"imgFormatCb", 3, FORMAT_TIFF},
        {"imgFormatCb", 4, FORMAT_JPG},    {"imgFormatCb", -1, FORMAT_JPG},
        {"excelFormatCb", 0, FORMAT_XLSX}, {"excelFormatCb", 1, FORMAT_XLS},
        {"cadFormatCb", 0, FORMAT_DWG},    {"cadFormatCb", 1, FORMAT_DXF},
    };
    for (const auto& b : boxes) {
        EXPECT_EQ(jobs::pdf2other_box_format(b.box, b.choice), b.format)
            << b.box << " " << b.choice;
    }
    EXPECT_FALSE(jobs::pdf2other_box_format("selectAll", 0));
}

TEST(pdf2other_rules, back_end_of_each_job) {
    struct backend_case {
        int convtype;
        int format;
        bool ocr_on;
        bool scanned;
        pdf2other_backend expected;
    };
    const backend_case cases[] = {
        {1, FORMAT_DOCX, true, true, pdf2other_backend::ocr_document},
        {2, FORMAT_XLSX, true, true, pdf2other_backend::ocr_document},
        {6, FORMAT_TXT, true, true, pdf2other_backend::ocr_text},
        {1, FORMAT_DOCX, false, true, pdf2other_backend::service}, // a scan without OCR
        {1, FORMAT_DOCX, true, false, pdf2other_backend::service}, // OCR on a text PDF
        {17, FORMAT_DWG, true, true, pdf2other_backend::cad},
        {17, FORMAT_DXF, false, false, pdf2other_backend::cad},
        {4, FORMAT_PNG, true, true, pdf2other_backend::service},
        {3, FORMAT_PPTX, true, true, pdf2other_backend::service},
        {5, FORMAT_HTML, false, false, pdf2other_backend::service},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jobs::pdf2other_backend_for(c.convtype, c.format, c.ocr_on, c.scanned),
                  c.expected)
            << "convtype " << c.convtype << " ocr " << c.ocr_on << " scanned " << c.scanned;
    }
}

TEST(pdf2other_rules, recognition_page_limit) {
    EXPECT_TRUE(jobs::ocr_page_limit_applies(1, true, true, 150));
    EXPECT_TRUE(jobs::ocr_page_limit_applies(2, true, true, 101));
    EXPECT_FALSE(jobs::ocr_page_limit_applies(1, true, true, 100)) << "100 pages are allowed";
    EXPECT_FALSE(jobs::ocr_page_limit_applies(6, true, true, 150)) << "text has no limit";
    EXPECT_FALSE(jobs::ocr_page_limit_applies(1, false, true, 150)) << "OCR off";
    EXPECT_FALSE(jobs::ocr_page_limit_applies(1, true, false, 150)) << "not scanned";
}

TEST(pdf2other_rules, outputs_are_named_beside_the_source_or_in_the_export_folder) {
    test_support::temp_dir docs;
    test_support::temp_dir exports;
    docs.write("a.docx", "an earlier result");
    S_PDF_2_OTHER_LIST_ITEM item;
    item.source_dir = docs.gbk();
    item.stem = "a";
    item.target_format = FORMAT_DOCX;
    item.convtype = jobs::kind_pdf_to_word;

    auto name = jobs::name_pdf2other_output(item, {});
    ASSERT_TRUE(name.ok()) << name.error;
    EXPECT_EQ(item.target_ext, "docx");
    EXPECT_EQ(item.output_path, docs.gbk() + "a(0).docx") << "an existing file is never reused";
    EXPECT_EQ(item.output_dir, docs.gbk());
    EXPECT_FALSE(item.output_is_folder);

    name = jobs::name_pdf2other_output(item, {true, exports.gbk()});
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(item.output_path, exports.gbk() + "a.docx");

    item.target_format = FORMAT_PNG;
    item.convtype = jobs::kind_pdf_to_image;
    name = jobs::name_pdf2other_output(item, {});
    ASSERT_TRUE(name.ok());
    EXPECT_TRUE(item.output_is_folder);
    EXPECT_EQ(item.output_dir, docs.gbk() + "a_png/");
    EXPECT_EQ(item.output_path, docs.gbk() + "a_png/a.png");
    EXPECT_TRUE(std::filesystem::is_directory(docs.path() / "a_png"));
    name = jobs::name_pdf2other_output(item, {});
    EXPECT_EQ(item.output_dir, docs.gbk() + "a_png(0)/") << "each job gets a folder of its own";

    item.target_format = FORMAT_DXF;
    item.convtype = jobs::kind_pdf_to_cad;
    name = jobs::name_pdf2other_output(item, {});
    EXPECT_EQ(item.output_path, docs.gbk() + "a_dxf/a.dxf");
}

TEST(pdf2other_rules, failure_texts) {
    EXPECT_EQ(jobs::pdf2other_report_text("", 5, false), "  ErrorCode=5  bDoOcr=0");
    EXPECT_EQ(jobs::pdf2other_report_text("bad", 2, true), "bad  ErrorCode=2  bDoOcr=1");
    EXPECT_EQ(jobs::pdf2other_report_text("ok", 0, true), "ok");
}

TEST(tab_common, extension_filter_and_path_parts) {
    const auto filtered =
        jobs::filter_by_extension({"/d/a.pdf", "/d/b.PDF", "/d/c.docx", "/d/pdf"}, {".pdf"});
    EXPECT_EQ(filtered.accepted, (std::vector<std::string>{"/d/a.pdf", "/d/b.PDF"}));
    EXPECT_TRUE(filtered.refused_any);
    EXPECT_FALSE(jobs::filter_by_extension({"/d/a.pdf"}, {".pdf"}).refused_any);

    const auto parts = jobs::split_path("/home/u/my file.v2.pdf");
    EXPECT_EQ(parts.dir, "/home/u/");
    EXPECT_EQ(parts.file_name, "my file.v2.pdf");
    EXPECT_EQ(parts.stem, "my file.v2");
}

} // namespace

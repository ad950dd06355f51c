// Word, Excel and PowerPoint documents written by LibreOffice, converted and counted by the
// service's in-process office.

#include "documents.h"
#include "service_fixture.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

class Office : public ServiceTest {
protected:
    static void SetUpTestSuite() {
        ServiceTest::SetUpTestSuite();
        documents_ = std::make_unique<test_support::temp_dir>();
        const auto& d = documents_->path();
        documents_->write("two pages.html",
                          "<html><body><p>First page text.</p>"
                          "<p style=\"page-break-before:always\">Second page text.</p>"
                          "</body></html>");
        documents_->write("sheet.csv", "name,value\nalpha,1\nbravo,2\n");
        const std::string profile = "-env:UserInstallation=file://" + (d / "profile").string();
        const auto convert = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {profile, "--headless"});
            args.insert(args.end(), {"--outdir", d.string()});
            return run_tool("soffice", args);
        };
        convert({"--convert-to", "docx:MS Word 2007 XML", (d / "two pages.html").string()});
        convert({"--convert-to", "xlsx", (d / "sheet.csv").string()});
        convert({"--convert-to", "pdf", (d / "two pages.html").string()});
        convert({"--infilter=impress_pdf_import", "--convert-to", "pptx",
                 (d / "two pages.pdf").string()});
    }
    static void TearDownTestSuite() {
        documents_.reset();
        ServiceTest::TearDownTestSuite();
    }

    std::string document(const std::string& name) const { return gbk(documents_->path() / name); }

    static std::unique_ptr<test_support::temp_dir> documents_;
};

std::unique_ptr<test_support::temp_dir> Office::documents_;

TEST_F(Office, PageCountsOfEveryKind) {
    const struct {
        const char* name;
        int kind;
        int pages;
    } cases[] = {{"two pages.docx", INPUT_WORD, 2},
                 {"sheet.xlsx", INPUT_EXCEL, 1},
                 {"two pages.pptx", INPUT_POWERPOINT, 2}};
    for (const auto& c : cases) {
        ASSERT_TRUE(fs::exists(documents_->path() / c.name))
            << "LibreOffice did not make " << c.name;
        int progress = 0;
        const auto r = call(RPC_OFFICE_PAGE_COUNT,
                            s_office_page_count_request{c.kind, document(c.name)}, &progress);
        EXPECT_EQ(r.iReturnValue, c.pages) << c.name << ": " << r.strMsg;
        EXPECT_EQ(progress, 0);
    }
}

TEST_F(Office, WordRangeGivesThosePagesOnly) {
    int progress = 0;
    const auto r = call(
        RPC_OFFICE_TO_PDF,
        s_office_to_pdf_request{
            INPUT_WORD, document("two pages.docx"), gbk(path("第二页.pdf")), {2, 2}, "", false},
        &progress);
    ASSERT_EQ(r.iReturnValue, 0) << r.strMsg;
    EXPECT_EQ(progress, 1);
    EXPECT_TRUE(qpdf_check(path("第二页.pdf")));
    const std::string text = pdf_text(path("第二页.pdf"));
    EXPECT_NE(text.find("Second page text"), std::string::npos) << text;
    EXPECT_EQ(text.find("First page text"), std::string::npos);
}

TEST_F(Office, ExcelAndPowerPointToPdf) {
    auto r = call(RPC_OFFICE_TO_PDF,
                  s_office_to_pdf_request{
                      INPUT_EXCEL, document("sheet.xlsx"), gbk(path("sheet.pdf")), {}, "", true});
    ASSERT_EQ(r.iReturnValue, 0) << r.strMsg;
    EXPECT_NE(pdf_text(path("sheet.pdf")).find("bravo"), std::string::npos);

    // PowerPoint's excluded pages are left out
    r = call(
        RPC_OFFICE_TO_PDF,
        s_office_to_pdf_request{
            INPUT_POWERPOINT, document("two pages.pptx"), gbk(path("slides.pdf")), {1}, "", false});
    ASSERT_EQ(r.iReturnValue, 0) << r.strMsg;
    EXPECT_EQ(poppler_pages(path("slides.pdf")), 1);
}

TEST_F(Office, DamagedDocumentsHaveTheirCodes) {
    dir_.write("noise.docx", random_bytes(5000, 11));
    dir_.write("empty.xlsx", "");
    EXPECT_EQ(call(RPC_OFFICE_PAGE_COUNT,
                   s_office_page_count_request{INPUT_WORD, gbk(path("noise.docx"))})
                  .iReturnValue,
              -2);
    const auto r =
        call(RPC_OFFICE_TO_PDF,
             s_office_to_pdf_request{
                 INPUT_WORD, gbk(path("noise.docx")), gbk(path("noise.pdf")), {}, "", false});
    EXPECT_EQ(r.iReturnValue, 1) << r.strMsg;
    EXPECT_FALSE(fs::exists(path("noise.pdf")));
    EXPECT_EQ(call(RPC_OFFICE_TO_PDF,
                   s_office_to_pdf_request{
                       INPUT_EXCEL, gbk(path("empty.xlsx")), gbk(path("empty.pdf")), {}, "", false})
                  .iReturnValue,
              1);
    const std::string whole = read_bytes(documents_->path() / "two pages.docx");
    dir_.write("truncated.docx", whole.substr(0, whole.size() / 2));
    EXPECT_EQ(
        call(
            RPC_OFFICE_TO_PDF,
            s_office_to_pdf_request{
                INPUT_WORD, gbk(path("truncated.docx")), gbk(path("truncated.pdf")), {}, "", false})
            .iReturnValue,
        1);
    EXPECT_FALSE(fs::exists(path("truncated.pdf")));
}

// Office documents and the PDF-to-office library's Word 97 output share the one office of a
// worker process.
TEST_F(Office, OneWorkerServesOfficeInputAndOldOfficeOutput) {
    auto client = start_service({"--workers", "1"});
    ASSERT_TRUE(client);
    const auto first =
        client->call(RPC_OFFICE_TO_PDF,
                     s_office_to_pdf_request{
                         INPUT_WORD, document("two pages.docx"), gbk(path("a.pdf")), {}, "", false},
                     std::chrono::seconds(120));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->iReturnValue, 0) << first->strMsg;
    const auto doc = client->call(
        RPC_PDF_TO_OTHER,
        s_pdf_to_other_request{FORMAT_DOC, gbk(path("a.pdf")), gbk(path("a.doc")), {}, {}},
        std::chrono::seconds(120));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->iReturnValue, 0) << doc->strMsg;
    EXPECT_EQ(read_bytes(path("a.doc")).substr(0, 4), "\xD0\xCF\x11\xE0");
    const auto again = client->call(
        RPC_OFFICE_PAGE_COUNT, s_office_page_count_request{INPUT_EXCEL, document("sheet.xlsx")},
        std::chrono::seconds(120));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->iReturnValue, 1) << again->strMsg;
}

} // namespace
} // namespace convertservice_test

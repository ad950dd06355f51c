// The other-to-PDF page of the real workbench with the real conversion service: a Word document,
// a workbook and a presentation that LibreOffice writes for the test, each converted in its own
// group, and three images merged into one PDF. Every output must be whole (qpdf --check) and have
// the pages of its source.
//
// KALPORA_SHOTS_DIR, when set, names a folder that receives pictures of the page with rows in
// every state (for looking at, never compared).

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "program_installation.h"
#include "support/http_server.h"
#include "support/solid_png.h"
#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace {

namespace fs = std::filesystem;

// The page count of a PDF that qpdf finds whole; -1 when it is missing or damaged.
int whole_pdf_pages(const fs::path& pdf, const fs::path& scratch) {
    if (!fs::exists(pdf) || test_support::run_program({"qpdf", "--check", pdf.string()}) != 0)
        return -1;
    const fs::path out = scratch / "npages.txt";
    if (test_support::run_program({"qpdf", "--show-npages", pdf.string()}, out) != 0)
        return -1;
    return std::atoi(test_support::read_file(out).c_str());
}

// A 120 x 80 PNG of one colour.
std::string png(int red, int green, int blue) {
    return test_support::solid_png(
        120, 80, {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)});
}

// The test's documents in `dir`: the office documents written by LibreOffice, three images.
void make_documents(const test_support::temp_dir& dir) {
    dir.write("two pages.html", "<html><body><p>First page text.</p>"
                                "<p style=\"page-break-before:always\">Second page text.</p>"
                                "</body></html>");
    dir.write("sheet.csv", "name,value\nalpha,1\nbravo,2\n");
    dir.write("red.png", png(200, 40, 40));
    dir.write("green.png", png(40, 160, 60));
    dir.write("blue.png", png(40, 60, 200));
    const fs::path& d = dir.path();
    const std::string profile = "-env:UserInstallation=file://" + (d / "profile").string();
    const auto soffice = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"soffice", profile, "--headless"});
        args.insert(args.end(), {"--outdir", d.string()});
        test_support::run_program(args);
    };
    soffice({"--convert-to", "docx:MS Word 2007 XML", (d / "two pages.html").string()});
    soffice({"--convert-to", "xlsx", (d / "sheet.csv").string()});
    soffice({"--convert-to", "pdf", (d / "two pages.html").string()});
    soffice(
        {"--infilter=impress_pdf_import", "--convert-to", "pptx", (d / "two pages.pdf").string()});
}

// Steps that convert what was dropped with the group's button and close the finished dialog.
void convert_group(std::vector<std::string>& steps, const std::string& option, int group,
                   const std::string& dropped, const std::string& shots) {
    const std::string n = std::to_string(group);
    steps.insert(steps.end(), {"click " + option, "drop " + dropped,
                               "wait 30 visible " + std::string(group == 1   ? "img2PdfList"
                                                                : group == 0 ? "word2PdfList"
                                                                : group == 2 ? "ppt2PdfList"
                                                                             : "excel2PdfList")});
    if (!shots.empty())
        steps.push_back("shot " + shots + "/group" + n + "_waiting.png");
    steps.push_back("click convertBtn" + n);
    if (!shots.empty())
        steps.push_back("shot " + shots + "/group" + n + "_converting.png");
    steps.insert(steps.end(), {"wait 180 window dlg/openDlg.xml", "click closeBtn",
                               "wait 10 visible convertBtn" + n});
    if (!shots.empty())
        steps.push_back("shot " + shots + "/group" + n + "_done.png");
}

TEST(other2pdf_window, converts_documents_of_every_group_and_merges_images) {
    test_support::temp_dir made;
    make_documents(made);
    for (const char* name :
         {"two pages.docx", "sheet.xlsx", "two pages.pptx", "red.png", "green.png", "blue.png"})
        ASSERT_TRUE(fs::exists(made.path() / name)) << "LibreOffice did not make " << name;

    test_support::http_server server;
    program_test::program_installation install(server, program_test::service_kind::real);
    const fs::path docs = install.documents();
    for (const char* name :
         {"two pages.docx", "sheet.xlsx", "two pages.pptx", "red.png", "green.png", "blue.png"})
        fs::copy_file(made.path() / name, docs / name);
    std::ofstream(docs / "broken.xlsx") << "PK\x03\x04 not a workbook";
    const char* shots_env = std::getenv("KALPORA_SHOTS_DIR");
    const std::string shots = shots_env == nullptr ? "" : shots_env;

    std::vector<std::string> steps = {"window MainWindow.xml", "sleep 3", "click file2PdfBtn",
                                      "page 2"};
    convert_group(steps, "fromWordOpt", 0, (docs / "two pages.docx").string(), shots);
    convert_group(steps, "fromPptOpt", 2, (docs / "two pages.pptx").string(), shots);
    // A damaged workbook is started like any other and fails; the good one still succeeds.
    convert_group(steps, "fromExcelOpt", 3,
                  (docs / "sheet.xlsx").string() + "\t" + (docs / "broken.xlsx").string(), shots);
    convert_group(steps, "fromImageOpt", 1,
                  (docs / "red.png").string() + "\t" + (docs / "green.png").string() + "\t" +
                      (docs / "blue.png").string(),
                  shots);
    steps.insert(steps.end(), {"click closeBtn", "click okBtn"});

    ASSERT_EQ(install.run(steps, std::chrono::seconds(600)), 0)
        << (install.failed_steps().empty() ? std::string("no step failed")
                                           : install.failed_steps().front())
        << "\n"
        << install.debug_log();

    test_support::temp_dir scratch;
    EXPECT_EQ(whole_pdf_pages(docs / "two pages.pdf", scratch.path()), 2);
    EXPECT_EQ(whole_pdf_pages(docs / "two pages(0).pdf", scratch.path()), 2)
        << "the presentation's PDF beside the Word document's";
    EXPECT_EQ(whole_pdf_pages(docs / "sheet.pdf", scratch.path()), 1);
    EXPECT_FALSE(fs::exists(docs / "broken.pdf"));
    EXPECT_EQ(whole_pdf_pages(docs / "red.pdf", scratch.path()), 3)
        << "one PDF named after the first image";
    EXPECT_FALSE(fs::exists(docs / "green.pdf"));
    EXPECT_FALSE(fs::exists(docs / "blue.pdf"));
}

// "COM模式" for PowerPoint: the presentation goes through com2pdf.exe (LibreOfficeKit in the
// helper), and a second run's job cancelled at once leaves its row waiting and writes nothing.
TEST(other2pdf_window, presentation_through_com2pdf_and_its_cancel) {
    test_support::temp_dir made;
    make_documents(made);
    ASSERT_TRUE(fs::exists(made.path() / "two pages.pptx")) << "LibreOffice did not make it";
    test_support::http_server server;
    program_test::program_installation install(server, program_test::service_kind::real);
    const fs::path docs = install.documents();
    fs::copy_file(made.path() / "two pages.pptx", docs / "slides.pptx");
    fs::copy_file(made.path() / "two pages.pptx", docs / "cancelled.pptx");
    const std::vector<std::string> start = {
        "window MainWindow.xml", "sleep 3",           "click file2PdfBtn", "page 2",
        "click fromPptOpt",      "select pptComCb 1", "visible pptComQM"};

    auto converted = start;
    converted.insert(converted.end(),
                     {"drop " + (docs / "slides.pptx").string(), "wait 30 visible ppt2PdfList",
                      "click convertBtn2", "wait 180 window dlg/openDlg.xml", "click closeBtn",
                      "wait 10 visible convertBtn2", "click closeBtn", "click okBtn"});
    ASSERT_EQ(install.run(converted, std::chrono::seconds(300)), 0)
        << (install.failed_steps().empty() ? std::string("no step failed")
                                           : install.failed_steps().front());
    test_support::temp_dir scratch;
    EXPECT_EQ(whole_pdf_pages(docs / "slides.pdf", scratch.path()), 2);

    auto cancelled = start;
    cancelled.insert(cancelled.end(),
                     {"drop " + (docs / "cancelled.pptx").string(), "wait 30 visible ppt2PdfList",
                      "click convertBtn2", "click cancelBtnL", "wait 10 visible waitHL",
                      "wait 10 visible convertBtn2", "sleep 5", "click closeBtn", "click okBtn"});
    ASSERT_EQ(install.run(cancelled, std::chrono::seconds(300)), 0)
        << (install.failed_steps().empty() ? std::string("no step failed")
                                           : install.failed_steps().front());
    EXPECT_FALSE(fs::exists(docs / "cancelled.pdf")) << "the helper was not killed in time";
}

} // namespace

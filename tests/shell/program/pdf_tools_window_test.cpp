// The PDF tools page of the real workbench with the real conversion service: two PDFs merged with
// a page range, the images of a PDF extracted as PNG, and two protected PDFs decrypted one after
// the other, the first after a wrong password answered through the password dialog, the second
// skipped. Every output must be whole (qpdf --check) with the expected pages.
//
// KALPORA_SHOTS_DIR, when set, names a folder that receives pictures of the page with rows in
// every state and of each options page (for looking at, never compared).

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "program_installation.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace {

namespace fs = std::filesystem;

// The page count of a PDF that qpdf finds whole (with the password, when given); -1 when it is
// missing or damaged.
int whole_pdf_pages(const fs::path& pdf, const fs::path& scratch,
                    const std::string& password = "") {
    std::vector<std::string> check{"qpdf", "--check", pdf.string()};
    std::vector<std::string> count{"qpdf", "--show-npages", pdf.string()};
    if (!password.empty()) {
        check.insert(check.begin() + 1, "--password=" + password);
        count.insert(count.begin() + 1, "--password=" + password);
    }
    if (!fs::exists(pdf) || test_support::run_program(check) != 0)
        return -1;
    const fs::path out = scratch / "npages.txt";
    if (test_support::run_program(count, out) != 0)
        return -1;
    return std::atoi(test_support::read_file(out).c_str());
}

// A PDF of `pages` pages with a line of text on each and, when asked, an 8x8 picture on the first.
void write_pdf(const fs::path& file, int pages, bool picture = false) {
    std::vector<std::string> objects; // object n is objects[n - 1]
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back(""); // the page tree, once the pages are known
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string image_ref;
    if (picture) {
        std::string pixels;
        for (int i = 0; i < 64; ++i)
            pixels += i % 2 ? std::string("\xC0\x20\x20", 3) : std::string("\x20\x40\xC0", 3);
        objects.push_back("<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace "
                          "/DeviceRGB /BitsPerComponent 8 /Length " +
                          std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream");
        image_ref = std::to_string(objects.size()) + " 0 R";
    }
    std::string kids;
    for (int page = 1; page <= pages; ++page) {
        std::string content = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(page) + ") Tj ET";
        if (picture && page == 1)
            content += "\nq 144 0 0 144 72 400 cm /Im1 Do Q";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
        const std::string resources =
            "/Resources << /Font << /F1 3 0 R >>" +
            (picture && page == 1 ? " /XObject << /Im1 " + image_ref + " >>" : std::string()) +
            " >>";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources +
                          " /Contents " + std::to_string(objects.size()) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    std::ofstream(file, std::ios::binary) << test_support::pdf_from_objects(objects);
}

bool starts_with_png_signature(const fs::path& file) {
    return test_support::read_file(file).rfind("\x89PNG\r\n\x1A\n", 0) == 0;
}

class pdf_tools_window : public ::testing::Test {
protected:
    // A picture of the newest window, or of the whole screen ("screen").
    void shot(std::vector<std::string>& steps, const std::string& name,
              const char* verb = "shot") const {
        if (!shots_.empty())
            steps.push_back(std::string(verb) + " " + shots_ + "/" + name + ".png");
    }

    std::string shots_ = std::getenv("KALPORA_SHOTS_DIR") ? std::getenv("KALPORA_SHOTS_DIR") : "";
};

TEST_F(pdf_tools_window, merges_with_a_range_extracts_png_and_decrypts_after_a_wrong_password) {
    test_support::http_server server;
    program_test::program_installation install(server, program_test::service_kind::real);
    const fs::path docs = install.documents();
    test_support::temp_dir scratch;
    write_pdf(docs / "a.pdf", 5);
    write_pdf(docs / "b.pdf", 3);
    write_pdf(docs / "pic.pdf", 2, true);
    write_pdf(scratch.path() / "plain.pdf", 4);
    ASSERT_EQ(whole_pdf_pages(docs / "a.pdf", scratch.path()), 5) << "the test's PDF is broken";
    for (const auto& [name, password] : {std::pair{"locked.pdf", "right"}, {"other.pdf", "other"}})
        ASSERT_EQ(test_support::run_program({"qpdf", "--encrypt", password, password, "256", "--",
                                             (scratch.path() / "plain.pdf").string(),
                                             (docs / name).string()}),
                  0);
    const auto path = [&](const char* name) { return (docs / name).string(); };

    std::vector<std::string> steps = {"window MainWindow.xml", "sleep 3", "click mergeBtn",
                                      "page 3"};
    shot(steps, "options_merge_empty");
    // Merge: pages 2-3 of a.pdf, then all of b.pdf.
    steps.insert(steps.end(),
                 {"drop " + path("a.pdf") + "\t" + path("b.pdf"), "wait 30 visible pdfOptionsList",
                  "wait 30 text pageNumL 5", "click selectPageBtnL",
                  "wait 10 window dlg/SelectPageDlg.xml", "type beginEdt 2", "type endEdt 3",
                  "click confirmBtn", "wait 10 text selectPageBtnL 2-3"});
    shot(steps, "merge_waiting");
    steps.push_back("click convertBtn");
    steps.insert(steps.end(), {"wait 60 window dlg/openDlg.xml", "click closeBtn",
                               "wait 10 visible convertBtn"});
    shot(steps, "merge_done");
    // Each options page.
    for (const char* option : {"splitOpt", "compressOpt", "extractOpt", "encryptOpt"}) {
        steps.push_back(std::string("click ") + option);
        shot(steps, std::string("options_") + option);
    }
    steps.insert(steps.end(), {"click splitOpt", "select splitModeCb 1"});
    shot(steps, "options_split_points");
    steps.push_back("select splitModeCb 2");
    shot(steps, "options_split_range");
    // Extract the picture as PNG.
    steps.insert(steps.end(),
                 {"click clearListBtn", "wait 10 window dlg/ClearListDlg.xml", "click okBtn",
                  "wait 10 visible dragBtnV", "click extractOpt", "select excelFormatCb 1",
                  "drop " + path("pic.pdf"), "wait 30 text pageNumL 2", "click convertBtn",
                  "wait 60 window dlg/openDlg.xml", "click closeBtn",
                  "wait 10 visible convertBtn"});
    // Decrypt two files: a wrong password, then the right one; the second file skipped.
    steps.insert(steps.end(),
                 {"click clearListBtn", "wait 10 window dlg/ClearListDlg.xml", "click okBtn",
                  "click decryptOpt", "drop " + path("locked.pdf") + "\t" + path("other.pdf"),
                  "wait 30 visible pdfOptionsList", "input passwordEd2 wrong"});
    shot(steps, "decrypt_waiting");
    steps.insert(steps.end(), {"click convertBtn", "wait 60 window dlg/InputPwdDlg.xml",
                               "text nameLa locked.pdf"});
    shot(steps, "decrypt_password_dialog");
    shot(steps, "decrypt_converting_behind_the_dialog", "screen");
    steps.insert(steps.end(), {"type passwordEdt right", "click confirmBtn",
                               "wait 60 window dlg/InputPwdDlg.xml", "text nameLa other.pdf",
                               "click skipBtn", "wait 60 window dlg/openDlg.xml"});
    shot(steps, "decrypt_finished_dialog");
    steps.insert(steps.end(), {"click closeBtn", "wait 10 visible convertBtn"});
    shot(steps, "decrypt_done");
    steps.insert(steps.end(), {"click closeBtn", "click okBtn"});

    ASSERT_EQ(install.run(steps, std::chrono::seconds(300)), 0)
        << (install.failed_steps().empty() ? std::string("no step failed")
                                           : install.failed_steps().front())
        << "\n"
        << install.debug_log();

    EXPECT_EQ(whole_pdf_pages(docs / "a_PDF合并.pdf", scratch.path()), 5)
        << "pages 2-3 of a.pdf and the 3 pages of b.pdf";
    EXPECT_FALSE(fs::exists(docs / "b_PDF合并.pdf"));
    const fs::path images = docs / "pic_PDF图片提取";
    ASSERT_TRUE(fs::is_directory(images));
    EXPECT_TRUE(starts_with_png_signature(images / "pic_1_1.png"))
        << "the picture was not written as PNG";
    EXPECT_FALSE(fs::exists(images / "pic_1_1.jpg"));
    EXPECT_EQ(whole_pdf_pages(docs / "locked_PDF解密.pdf", scratch.path()), 4);
    EXPECT_EQ(test_support::run_program(
                  {"qpdf", "--is-encrypted", (docs / "locked_PDF解密.pdf").string()}),
              2)
        << "the decrypted file still has a password";
    EXPECT_FALSE(fs::exists(docs / "other_PDF解密.pdf")) << "the skipped file wrote nothing";
    EXPECT_FALSE(fs::exists(docs / "locked_PDF解密(0).pdf")) << "the retry kept its name";
}

} // namespace

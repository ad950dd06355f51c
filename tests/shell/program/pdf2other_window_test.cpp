// The PDF-to-other page of the real workbench with the real conversion service: two PDFs (one
// with Chinese and blanks in its name) dropped on the page, converted to Word and then to PNG
// pictures; every output must be whole and lie beside its source.
//
// KALPORA_SHOTS_DIR, when set, names a folder that receives pictures of the page while it works
// (for looking at, never compared).

#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "program_installation.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace {

namespace fs = std::filesystem;

// A PNG file whose chunks run to IEND at its very end.
bool whole_png(const fs::path& file) {
    const std::string bytes = test_support::read_file(file);
    return bytes.size() > 20 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
           bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

int pictures_in(const fs::path& folder) {
    int whole = 0;
    if (!fs::is_directory(folder))
        return -1;
    for (const auto& entry : fs::directory_iterator(folder))
        whole += whole_png(entry.path()) ? 1 : 0;
    return whole;
}

TEST(pdf2other_window, converts_dropped_pdfs_to_word_and_to_pictures) {
    test_support::http_server server;
    program_test::program_installation install(server, program_test::service_kind::real);
    const fs::path docs = install.documents();
    const fs::path chinese = docs / "年度 报告 2026.pdf";
    const fs::path plain = docs / "plain.pdf";
    std::FILE* out = std::fopen(chinese.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string first =
        test_support::text_pages_pdf({"Annual report, page one", "Page two", "Page three"});
    std::fwrite(first.data(), 1, first.size(), out);
    std::fclose(out);
    out = std::fopen(plain.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string second = test_support::text_pages_pdf({"A plain document"});
    std::fwrite(second.data(), 1, second.size(), out);
    std::fclose(out);

    const char* shots_env = std::getenv("KALPORA_SHOTS_DIR");
    const std::string shots = shots_env == nullptr ? "" : shots_env;
    const auto shot = [&](std::vector<std::string>& steps, const std::string& name) {
        if (!shots.empty())
            steps.push_back("shot " + shots + "/pdf2other_" + name + ".png");
    };

    std::vector<std::string> steps = {"window MainWindow.xml",
                                      "sleep 3",
                                      "click pdf2FileBtn",
                                      "page 1",
                                      "drop " + chinese.string() + "\t" + plain.string(),
                                      "wait 30 visible pdfToOtherList"};
    shot(steps, "waiting");
    // No picture while the finished dialog may be open: a picture of the dialog hides it from
    // the "window" step.
    steps.push_back("click convertBtn");
    steps.insert(steps.end(), {"wait 180 window dlg/openDlg.xml", "click closeBtn",
                               "wait 10 visible convertBtn"});
    shot(steps, "word_done");
    steps.insert(steps.end(), {"click toImageOpt", "select imgFormatCb 1", "click selectAll",
                               "click convertBtn", "wait 180 window dlg/openDlg.xml",
                               "click closeBtn", "wait 10 visible convertBtn"});
    shot(steps, "png_done");
    steps.insert(steps.end(), {"click closeBtn", "click okBtn"});

    const int status = install.run(steps, std::chrono::seconds(400));
    std::string transcript;
    for (const auto& line : install.transcript())
        transcript += line + "\n";
    ASSERT_EQ(status, 0) << transcript << install.debug_log();

    for (const char* word : {"年度 报告 2026.docx", "plain.docx"}) {
        ASSERT_TRUE(fs::exists(docs / word)) << word;
        EXPECT_EQ(test_support::run_program({"unzip", "-tq", (docs / word).string()}), 0)
            << word << " is not a whole package";
    }
    EXPECT_EQ(pictures_in(docs / "年度 报告 2026_png"), 3) << "one whole picture a page";
    EXPECT_EQ(pictures_in(docs / "plain_png"), 1);
}

void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Pictures of the page with rows in every state, for a person to look at (never compared): only
// with KALPORA_SHOTS_DIR set.
TEST(pdf2other_window, pictures_of_rows_in_every_state) {
    const char* shots = std::getenv("KALPORA_SHOTS_DIR");
    if (shots == nullptr)
        GTEST_SKIP() << "KALPORA_SHOTS_DIR is not set";
    test_support::http_server server;
    program_test::program_installation install(server, program_test::service_kind::real);
    const fs::path docs = install.documents();
    write_file(docs / "已完成的报告.pdf", test_support::text_pages_pdf({"Done"}));
    write_file(docs / "will be gone.pdf",
               test_support::text_pages_pdf({"Gone before it is converted"}));
    write_file(docs / "damaged.pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog");
    std::vector<std::string> long_pages(150, "A long document");
    write_file(docs / "a very long annual report with a name that does not fit the column.pdf",
               test_support::text_pages_pdf(long_pages));
    write_file(docs / "open.pdf", test_support::text_pages_pdf({"Locked"}));
    ASSERT_EQ(
        test_support::run_program({"qpdf", "--encrypt", "user", "owner", "256", "--",
                                   (docs / "open.pdf").string(), (docs / "locked.pdf").string()}),
        0);
    const std::string dir = std::string(shots) + "/pdf2other_";
    const std::vector<std::string> steps = {
        "window MainWindow.xml",
        "sleep 3",
        "click pdf2FileBtn",
        "page 1",
        "drop " + (docs / "已完成的报告.pdf").string(),
        "wait 30 visible pdfToOtherList",
        "click convertBtn",
        "wait 120 window dlg/openDlg.xml",
        "click closeBtn",
        "wait 10 visible convertBtn",
        "drop " + (docs / "will be gone.pdf").string() + "\t" + (docs / "locked.pdf").string() +
            "\t" + (docs / "damaged.pdf").string() + "\t" +
            (docs / "a very long annual report with a name that does not fit the column.pdf")
                .string(),
        "sleep 3",
        "shot " + dir + "states_added.png",
        "click selectAll",
        "click checkboxL",
        "click convertBtn",
        "wait 10 window dlg/pwdHintDlg.xml",
        "click skinBtn",
        "sleep 1",
        "shot " + dir + "states_converting.png",
        "wait 300 window dlg/openDlg.xml",
        "click closeBtn",
        "wait 10 visible convertBtn",
        "shot " + dir + "states_done.png",
        "click closeBtn",
        "click okBtn"};
    // The second drop's first file goes once its row is there, so its conversion fails.
    std::thread remover([&] {
        for (int i = 0; i < 600; ++i) {
            for (const auto& line : install.transcript())
                if (line.rfind("ok shot", 0) == 0) {
                    fs::remove(docs / "will be gone.pdf");
                    return;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const int status = install.run(steps, std::chrono::seconds(400));
    remover.join();
    std::string transcript;
    for (const auto& line : install.transcript())
        transcript += line + "\n";
    EXPECT_EQ(status, 0) << transcript;
}

} // namespace

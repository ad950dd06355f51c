// The image-to-other page of the real workbench with the real conversion service and ocrtxt.exe:
// a PNG picture of printed text dropped on the page becomes a text file holding its words,
// beside the picture.
//
// KALPORA_SHOTS_DIR, when set, names a folder that receives pictures of the page while it works
// (for looking at, never compared).

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "program_installation.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace {

namespace fs = std::filesystem;

// A one-page PDF of lines of large Helvetica text.
std::string text_pdf(const std::vector<std::string>& lines) {
    std::string stream = "BT /F1 28 Tf 72 760 Td 40 TL\n";
    for (const auto& line : lines)
        stream += "(" + line + ") Tj T*\n";
    stream += "ET\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R "
        ">> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    return test_support::pdf_from_objects(objects);
}

TEST(image_tab_window, a_dropped_png_of_printed_text_becomes_a_text_file_with_its_words) {
    test_support::http_server server;
    program_test::program_installation install(server, program_test::service_kind::real);
    const fs::path docs = install.documents();
    fs::create_directories(docs);
    const fs::path pdf = docs / "printed.pdf";
    {
        std::FILE* out = std::fopen(pdf.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::string bytes = text_pdf({"Quarterly figures", "Recognised by Kalpora"});
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    // The picture as a scanner makes it: the page at 200 dpi.
    const fs::path picture = docs / "扫描 page";
    ASSERT_EQ(test_support::run_program(
                  {"pdftoppm", "-png", "-r", "200", "-singlefile", pdf.string(), picture.string()}),
              0);
    const fs::path png = docs / "扫描 page.png";
    ASSERT_TRUE(fs::exists(png));
    fs::remove(pdf);
    // A second picture that recognition cannot read: its row fails, the batch goes on.
    const fs::path broken = docs / "broken.png";
    {
        std::FILE* out = std::fopen(broken.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("not a picture", out);
        std::fclose(out);
    }

    const char* shots_env = std::getenv("KALPORA_SHOTS_DIR");
    const std::string shots = shots_env == nullptr ? "" : shots_env;
    const auto shot = [&](std::vector<std::string>& steps, const std::string& name) {
        if (!shots.empty())
            steps.push_back("shot " + shots + "/image_tab_" + name + ".png");
    };
    std::vector<std::string> steps;
    steps.push_back("window MainWindow.xml");
    steps.push_back("sleep 3");
    steps.push_back("click img2FileBtn");
    steps.push_back("page 4");
    steps.push_back("drop " + broken.string() + "\t" + png.string());
    steps.push_back("wait 30 visible img2OtherList");
    steps.push_back("click imgToTxtOpt");
    shot(steps, "waiting");
    steps.push_back("click convertBtn");
    shot(steps, "converting");
    steps.push_back("wait 120 window dlg/openDlg.xml");
    steps.push_back("click closeBtn");
    steps.push_back("wait 10 visible convertBtn");
    shot(steps, "done");
    steps.insert(steps.end(), {"click closeBtn", "click okBtn"});

    const int status = install.run(steps, std::chrono::seconds(240));
    std::string transcript;
    for (const auto& line : install.transcript())
        transcript += line + "\n";
    ASSERT_EQ(status, 0) << transcript << install.debug_log();

    const fs::path text = docs / "扫描 page.txt";
    ASSERT_TRUE(fs::exists(text));
    const std::string words = test_support::read_file(text);
    for (const char* word : {"Quarterly", "figures", "Kalpora"})
        EXPECT_NE(words.find(word), std::string::npos) << word << " not in: " << words;
    EXPECT_FALSE(fs::exists(docs / "broken.txt"));
}

} // namespace

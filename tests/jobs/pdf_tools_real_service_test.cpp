// The PDF tools page on the headless driver with the real conversion service of this build, where
// what the service answers matters: the image formats really written, real wrong-password
// answers in a decrypt sequence, a file the service finds damaged, page ranges of a merge.
//
// The service runs privately (its own sockets and ready semaphore) under a starter script, so no
// other test's service is touched. Skipped when the build has no service.

#include <gtest/gtest.h>

#include "jobs/pdf_tools_service.h"
#include "pdf_tools_documents.h"
#include "pdf_tools_tab_fixture.h"
#include "platform/encoding.h"
#include "private_service.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using jobs_test::open_pdf_pages;
using jobs_test::protect_pdf;
using jobs_test::write_test_pdf;

// Runs the page against a conversion service started for this test alone. SetUp skips the test
// when no service binary is built. TearDown closes the window first, then drops the tools client,
// then stops the service, so the page's results stop before the service goes.
class pdf_tools_real_service : public jobs_test::pdf_tools_page_test {
protected:
    void SetUp() override {
        const fs::path service = jobs_test::private_service::built();
        if (!fs::exists(service))
            GTEST_SKIP() << "no conversion service built at " << service;
        // The service's private semaphore name is built from "pdftools" and this process id.
        ASSERT_TRUE(service_.start(work_, "pdftools")) << "the service did not start";
        tools_ = std::make_unique<jobs::AsposePdfToolsService>(service_.controller());
        build(*tools_);
    }

    void TearDown() override {
        close_window();
        tools_.reset();
        service_.stop();
    }

    // A real PDF in the documents folder; its GBK path.
    std::string pdf(const std::string& name, int pages, bool picture = false) {
        // The PDF is written through the native path, while the returned path is GBK, the form the
        // page's items hold.
        write_test_pdf(docs_.path() / name, pages, picture);
        return docs_.gbk() + name;
    }
    std::string locked_pdf(const std::string& name, const std::string& password) {
        // Each protected file is made from a fresh 4-page plain.pdf in the work folder,
        // overwritten on every call. The decrypt test expects those 4 pages back.
        write_test_pdf(work_.path() / "plain.pdf", 4);
        EXPECT_TRUE(protect_pdf(work_.path() / "plain.pdf", docs_.path() / name, password));
        return docs_.gbk() + name;
    }
    fs::path native(const std::string& gbk_path) const { return platform::native_path(gbk_path); }

    test_support::temp_dir work_;
    jobs_test::private_service service_;
    std::unique_ptr<jobs::AsposePdfToolsService> tools_;
};

// The same row is restarted once for each choice in the format box. The first bytes of the written
// image are then compared with the signature expected for that extension.
TEST_F(pdf_tools_real_service, extraction_writes_the_chosen_image_format) {
    const auto pic = pdf("pic.pdf", 2, true);
    add({pic});
    choose("extractOpt");
    const struct {
        int choice;
        const char* extension;
        std::string magic;
    } formats[] = {{0, ".jpg", "\xFF\xD8"},
                   {1, ".png", "\x89PNG"},
                   {2, ".bmp", "BM"},
                   {3, ".tiff", std::string("II*\0", 4)}};
    for (const auto& format : formats) {
        ASSERT_TRUE(driver_.select_item("excelFormatCb", format.choice));
        ASSERT_TRUE(driver_.click(row_control(pic, "startBtnL")));
        // The service really renders here, so the wait is 60 seconds rather than the default 5.
        wait_until([&] { return finished_state(pic, true); }, "the extraction did not succeed",
                   60s);
        const fs::path folder = native(item(pic)->output_path).parent_path();
        // The folder name need only begin with the stem and suffix. Anything after that prefix is
        // accepted, since earlier rounds may already have made a folder of that name.
        EXPECT_EQ(folder.filename().string().find("pic_PDF图片提取"), 0u) << folder;
        const fs::path image = folder / (std::string("pic_1_1") + format.extension);
        const std::string bytes = test_support::read_file(image);
        EXPECT_EQ(bytes.substr(0, format.magic.size()), format.magic)
            << image << " is not a " << format.extension << " file";
    }
}

TEST_F(pdf_tools_real_service, decrypt_sequence_asks_again_for_a_wrong_password_and_goes_on) {
    const auto damaged = write_document("damaged.pdf", "%PDF-1.4\nnot a document\n");
    const auto one = locked_pdf("one.pdf", "secret");
    const auto two = locked_pdf("two.pdf", "other");
    const auto three = locked_pdf("three.pdf", "secret");
    add({damaged, one, two, three});
    // Waits for the service's page-count answers, which mark the damaged file unreadable and the
    // protected ones encrypted.
    wait_until([&] { return !item(damaged)->readable && item(three)->encrypted; },
               "the service did not see the files as damaged and protected");
    choose("decryptOpt");
    // The typed "secret" opens one.pdf but not two.pdf, so the first password dialog is for
    // two.pdf. Answering "other" then leaves three.pdf failing, which brings up a second dialog.
    type("passwordEd2", "secret");
    answer_password("other"); // for two.pdf; three.pdf then still gets "other" and is asked too
    ASSERT_TRUE(click("convertBtn"));
    wait_until([&] { return finished_state(two, true); }, "two.pdf was not decrypted", 60s);
    EXPECT_EQ(seen_name_, "two.pdf");
    // The second dialog, for three.pdf, gets the password that opens it.
    answer_password("secret");
    wait_until([&] { return finished_state(three, true) && !tab_->decrypt_sequence_running(); },
               "three.pdf was not decrypted after two.pdf", 60s);
    wait_until([&] { return !dialogs_.finishes.empty(); }, "no finished dialog");
    // A pump after the first finished dialog would let a second one show. The whole sequence must
    // end with exactly one.
    driver_.pump();
    EXPECT_EQ(dialogs_.finishes.size(), 1u);
    EXPECT_EQ(seen_name_, "three.pdf");
    // The damaged file takes no part: it is never converting, stays checked, and gets no output.
    EXPECT_FALSE(item(damaged)->converting);
    EXPECT_TRUE(item(damaged)->checked) << "the damaged file stays waiting";
    // Each decrypted copy must open in qpdf without a password and keep its 4 pages.
    for (const char* name : {"one_PDF解密.pdf", "two_PDF解密.pdf", "three_PDF解密.pdf"})
        EXPECT_EQ(open_pdf_pages(docs_.path() / name, work_.path()), 4) << name;
    EXPECT_FALSE(fs::exists(docs_.path() / "damaged_PDF解密.pdf"));
}

// Keeping pages 2 and 3 of a and moving b above it makes b first in the merge. The output is
// therefore named after b, not a, and the broken c is left out and never converts.
TEST_F(pdf_tools_real_service, merge_joins_the_chosen_pages_and_leaves_a_damaged_file_waiting) {
    const auto a = pdf("a.pdf", 5);
    const auto b = pdf("b.pdf", 3);
    const auto c = write_document("c.pdf", "%PDF-1.4\nbroken\n");
    add({a, b, c});
    choose_range(a, "2", "3");
    ASSERT_TRUE(driver_.click(row_control(b, "upBtnL")));
    ASSERT_TRUE(click("convertBtn"));
    wait_until([&] { return finished_state(a, true) && finished_state(b, true); },
               "the merge did not succeed", 60s);
    // 3 pages from b plus pages 2 and 3 from a give the 5 pages expected.
    EXPECT_EQ(open_pdf_pages(docs_.path() / "b_PDF合并.pdf", work_.path()), 5);
    EXPECT_FALSE(item(c)->converting);
    EXPECT_FALSE(fs::exists(docs_.path() / "a_PDF合并.pdf"));
}

} // namespace

// The PDF-to-other page with the real conversion service and pdf2cad.exe: adding files, options,
// the three back ends, dialogs before a batch, cancel, delete and clear while jobs run, the end
// of a batch and the outputs.

#include <filesystem>
#include <fstream>

#include "pdf2other_fixture.h"
#include "service_link/aspose_service.h"
#include "service_link/service_codes.h"
#include "toolkit/button.h"
#include "toolkit/progress.h"

namespace pdf2other_test {
namespace {

namespace fs = std::filesystem;

TEST_F(pdf2other_test, adding_files_keeps_pdfs_once_and_hints_once_per_drop) {
    const std::string a = text_pdf("a.pdf", 3);
    const std::string upper = text_pdf("A.PDF", 2);
    const std::string other = (docs_.path() / "notes.docx").string();
    docs_.write("notes.docx", "not a pdf");
    EXPECT_FALSE(visible("pdfToOtherList"));
    EXPECT_TRUE(visible("dragBtnV"));

    add({a, other, upper, a, docs_.gbk() + "missing.pdf"});
    EXPECT_EQ(dialogs_.hints, std::vector<std::string>{gbk("文件扩展应为(*.pdf)")});
    ASSERT_EQ(jobs().list().items().size(), 2u) << "A.PDF beside a.pdf is another file";
    EXPECT_EQ(row_control(a, "pageNumL")->GetText(), "3");
    EXPECT_EQ(row_control(upper, "pageNumL")->GetText(), "2");
    EXPECT_TRUE(row_control(a, "selectPageBtnL")->IsEnabled());
    EXPECT_EQ(row_control(a, "fileNameL")->GetText(), "a");
    EXPECT_TRUE(visible("pdfToOtherList"));
    EXPECT_FALSE(visible("dragBtnV"));

    add({a});
    EXPECT_EQ(jobs().list().items().size(), 2u) << "the same path twice gives one row";
    EXPECT_EQ(dialogs_.hints.size(), 1u) << "a drop of PDFs only gives no hint";
}

TEST_F(pdf2other_test, scan_checks_stop_after_101_files_until_the_list_is_cleared) {
    std::vector<std::string> files;
    for (int i = 0; i < 102; ++i) {
        files.push_back(scanned_pdf("scan" + std::to_string(i) + ".pdf"));
    }
    add(files);
    wait_until(
        [&] {
            int scanned = 0;
            for (const auto& it : jobs().list().items()) {
                scanned += it->scanned ? 1 : 0;
            }
            return scanned == 101;
        },
        "101 files are known to be scanned");
    EXPECT_EQ(jobs().scan_checks(), 101);
    EXPECT_FALSE(item(files.back())->scanned) << "the 102nd file gets no scan check";

    click("clearListBtn");
    EXPECT_TRUE(jobs().list().is_empty());
    EXPECT_EQ(jobs().scan_checks(), 0);
    EXPECT_TRUE(visible("dragBtnV"));
    add({files.back()});
    wait_until([&] { return item(files.back()) && item(files.back())->scanned; },
               "the cleared list checks again");
}

TEST_F(pdf2other_test, a_target_chooses_its_first_format_whatever_the_box_shows) {
    choose("toImageOpt");
    choose_format("imgFormatCb", 1);
    EXPECT_EQ(jobs().choice().target_format, FORMAT_PNG);
    choose("toWordOpt");
    EXPECT_EQ(jobs().choice().target_format, FORMAT_DOCX);
    EXPECT_EQ(jobs().choice().convtype, 1);
    choose("toImageOpt");
    EXPECT_EQ(jobs().choice().target_format, FORMAT_JPG) << "the box still shows PNG";
    EXPECT_EQ(jobs().choice().convtype, 4);

    choose("toPptOpt");
    EXPECT_TRUE(jobs().choice().options.easy_edit) << "the PowerPoint page shows 易于编辑";
    choose("toWordOpt");
    EXPECT_FALSE(jobs().choice().options.easy_edit) << "the Word page shows 保持排版";
    choose("toCadOpt");
    choose_format("cadFormatCb", 1);
    EXPECT_EQ(jobs().choice().target_format, FORMAT_DXF);
}

TEST_F(pdf2other_test, word_and_png_outputs_are_written_and_the_first_is_offered) {
    const std::string spaced = text_pdf("报告 第一版.pdf", 2);
    const std::string plain = text_pdf("plain.pdf", 1);
    docs_.write("plain.docx", "an earlier result");
    add({spaced, plain});

    click("convertBtn");
    EXPECT_FALSE(visible("convertBtn"));
    EXPECT_TRUE(visible("convertingGif"));
    wait_batch_end();
    const auto first = item(spaced);
    const auto second = item(plain);
    ASSERT_TRUE(first->succeeded) << row_control(spaced, "failedHL")->GetChildAt(0)->GetToolTip();
    ASSERT_TRUE(second->succeeded);
    EXPECT_EQ(first->output_path, docs_.gbk() + gbk("报告 第一版.docx"));
    EXPECT_EQ(second->output_path, docs_.gbk() + "plain(0).docx");
    EXPECT_GT(fs::file_size(native(first->output_path)), 1000u);
    EXPECT_EQ(test_support::read_file(docs_.path() / "plain.docx"), "an earlier result");
    EXPECT_TRUE(visible("convertBtn"));
    EXPECT_FALSE(first->checked) << "a finished row is unticked";
    EXPECT_TRUE(row_control(spaced, "succeedHL")->IsVisible());
    EXPECT_EQ(dialogs_.finishes, std::vector<std::string>{first->output_path});
    EXPECT_FALSE(dynamic_cast<toolkit::COptionUI*>(
                     toolkit::CPaintManagerUI::FindSubControlByName(tab_, "selectAll"))
                     ->IsSelected());

    // Pictures into the export folder, one folder per job.
    test_support::temp_dir exports;
    export_choice_ = {true, exports.gbk()};
    choose("toImageOpt");
    choose_format("imgFormatCb", 1);
    tick("selectAll", true);
    click("convertBtn");
    wait_batch_end();
    ASSERT_TRUE(first->succeeded);
    EXPECT_TRUE(first->output_is_folder);
    EXPECT_EQ(first->output_dir, exports.gbk() + gbk("报告 第一版_png/"));
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(native(first->output_dir))) {
        pictures += entry.path().extension() == ".png" ? 1 : 0;
    }
    EXPECT_EQ(pictures, 2) << "one picture a page";
    EXPECT_EQ(dialogs_.finishes.size(), 2u);
}

TEST_F(pdf2other_test, cad_drawings_come_from_pdf2cad_in_a_folder_of_their_own) {
    const std::string drawing = text_pdf("plan.pdf", 3);
    add({drawing});
    // Pages 2 to 3 only, chosen in the row's page-range dialog.
    driver_.answer("dlg/SelectPageDlg.xml", [&](toolkit::WindowImplBase& dialog) {
        for (const auto& [name, text] : {std::pair{"beginEdt", "2"}, {"endEdt", "3"}}) {
            auto* edit = driver_.find(dialog, name);
            edit->SetText("");
            driver_.type(edit, text);
        }
        driver_.click(dialog, "confirmBtn");
    });
    click_row(drawing, "selectPageBtnL");
    EXPECT_EQ(row_control(drawing, "selectPageBtnL")->GetText(), "2-3");
    EXPECT_EQ(item(drawing)->page_begin, 2);
    EXPECT_EQ(item(drawing)->selected_pages, 2);
    choose("toCadOpt");
    choose_format("cadFormatCb", 1);
    click_row(drawing, "startBtnL");
    wait_batch_end();
    const auto it = item(drawing);
    ASSERT_TRUE(it->succeeded);
    EXPECT_EQ(it->output_path, docs_.gbk() + "plan_dxf/plan.dxf");
    const std::string dxf = test_support::read_file(native(it->output_path));
    EXPECT_NE(dxf.find("AC1009"), std::string::npos);
    EXPECT_NE(dxf.find("Page 2 of the test document"), std::string::npos);
    EXPECT_EQ(dxf.find("Page 1 of the test document"), std::string::npos) << "page 1 left out";
}

TEST_F(pdf2other_test, failed_cad_jobs_say_so_and_a_failed_batch_offers_nothing) {
    helpers_.write("pdf2cad.exe", "#!/bin/sh\nexit 2\n");
    fs::permissions(helpers_.path() / "pdf2cad.exe", fs::perms::owner_all);
    reopen(helpers_.gbk());
    const std::string a = text_pdf("a.pdf");
    const std::string b = text_pdf("b.pdf");
    add({a, b});
    choose("toCadOpt"); // DWG
    click("convertBtn");
    wait_batch_end();
    for (const auto& path : {a, b}) {
        EXPECT_FALSE(item(path)->succeeded);
        EXPECT_TRUE(row_control(path, "failedHL")->IsVisible());
        EXPECT_EQ(row_control(path, "failedHL")->GetChildAt(0)->GetText(), gbk("转换失败"));
        EXPECT_NE(row_control(path, "failedHL")->GetChildAt(0)->GetToolTip().find("ErrorCode=2"),
                  std::string::npos);
    }
    EXPECT_TRUE(dialogs_.finishes.empty()) << "no result to open";
}

TEST_F(pdf2other_test, scans_go_to_recognition_only_with_ocr_on_and_within_the_page_limit) {
    const std::string big = scanned_pdf("big scan.pdf", 150);
    const std::string small = scanned_pdf("small.pdf", 1);
    add({big, small});
    wait_until([&] { return item(big)->scanned && item(small)->scanned; }, "scan checks");

    // OCR off: the service converts the scan.
    tick("selectAll", false);
    tick("selectAll", true);
    click_row(big, "checkboxL");
    click("convertBtn");
    wait_batch_end();
    EXPECT_TRUE(item(small)->succeeded);
    EXPECT_FALSE(item(small)->ocr_used);
    EXPECT_EQ(recognition_.jobs_run(), 0);

    // OCR on: the 150-page scan is listed and never started, even when skipped.
    tick("selectAll", true);
    tick("ocrRo", true);
    click("convertBtn");
    ASSERT_EQ(dialogs_.ocr_lists.size(), 1u);
    EXPECT_EQ(dialogs_.ocr_lists[0], std::vector<std::string>{big});
    wait_batch_end();
    EXPECT_EQ(recognition_.jobs_run(), 1);
    EXPECT_TRUE(item(small)->ocr_used);
    EXPECT_TRUE(item(small)->succeeded);
    EXPECT_FALSE(item(big)->succeeded);
    EXPECT_FALSE(item(big)->converting);
    EXPECT_FALSE(dynamic_cast<toolkit::COptionUI*>(
                     toolkit::CPaintManagerUI::FindSubControlByName(tab_, "ocrRo"))
                     ->IsSelected())
        << "the batch's end unticks OCR";

    // A "move to split" answer starts nothing.
    dialogs_.ocr_answer = 2;
    tick("ocrRo", true);
    tick("selectAll", true);
    click("convertBtn");
    EXPECT_EQ(recognition_.jobs_run(), 1);
    EXPECT_EQ(jobs().running_jobs(), 0);

    // Text has no limit.
    choose("toTxtOpt");
    tick("ocrRo2", true);
    click_row(big, "startBtnL");
    wait_batch_end();
    EXPECT_EQ(recognition_.jobs_run(), 2);
    EXPECT_TRUE(item(big)->succeeded);
}

TEST_F(pdf2other_test, cancel_delete_and_clear_while_jobs_run) {
    const std::string a = scanned_pdf("a.pdf");
    const std::string b = scanned_pdf("b.pdf");
    const std::string c = scanned_pdf("c.pdf");
    add({a, b, c});
    wait_until([&] { return item(a)->scanned && item(b)->scanned && item(c)->scanned; },
               "scan checks");
    recognition_.hold = true;
    tick("ocrRo", true);
    click_row(a, "startBtnL");
    wait_until([&] { return item(a)->started; }, "the job of a started");
    wait_until([&] { return item(a)->progress >= 10; }, "the bar climbs", 10);
    EXPECT_LE(item(a)->progress, 85);
    EXPECT_TRUE(visible("convertingGif"));

    // Cancelling the only job ends the batch.
    click_row(a, "cancelBtnL");
    wait_batch_end();
    EXPECT_TRUE(row_control(a, "waitHL")->IsVisible());
    EXPECT_FALSE(item(a)->converting);
    EXPECT_FALSE(item(b)->checked) << "the batch's end unticks every row";
    EXPECT_TRUE(dialogs_.finishes.empty());

    // Convert pressed again while a batch runs starts nothing new.
    tick("selectAll", true);
    tick("ocrRo", true);
    click("convertBtn");
    wait_until([&] { return recognition_.jobs_run() >= 2; }, "the batch's first job runs");
    EXPECT_EQ(jobs().running_jobs(), 3);
    click("convertBtn");
    EXPECT_EQ(jobs().running_jobs(), 3);

    // Deleting a running row and clearing the list end the batch without a result.
    click_row(b, "delBtnL");
    EXPECT_EQ(jobs().running_jobs(), 2);
    EXPECT_EQ(jobs().list().items().size(), 2u);
    click("clearListBtn");
    EXPECT_EQ(jobs().running_jobs(), 0);
    wait_batch_end();
    EXPECT_TRUE(jobs().list().is_empty());
    EXPECT_TRUE(visible("dragBtnV"));
    recognition_.release();
    EXPECT_TRUE(dialogs_.finishes.empty());
}

TEST_F(pdf2other_test, encrypted_and_damaged_documents_never_start) {
    const std::string locked = encrypted_pdf("locked.pdf");
    const std::string fine = text_pdf("fine.pdf");
    const std::string broken = docs_.gbk() + "broken.pdf";
    docs_.write("broken.pdf", "%PDF-1.4 nothing more");
    add({locked, fine, broken});
    EXPECT_EQ(row_control(locked, "pageNumL")->GetText(), gbk("有密码"));
    EXPECT_EQ(row_control(broken, "pageNumL")->GetText(), gbk("文件损坏"));

    dialogs_.encrypted_answer = 2; // moved to the decrypt tool: nothing starts
    click("convertBtn");
    ASSERT_EQ(dialogs_.encrypted_lists.size(), 1u);
    EXPECT_EQ(dialogs_.encrypted_lists[0], std::vector<std::string>{locked});
    EXPECT_EQ(jobs().running_jobs(), 0);

    dialogs_.encrypted_answer = 1; // skipped: the others go, the damaged one does not
    click("convertBtn");
    wait_batch_end();
    EXPECT_TRUE(item(fine)->succeeded);
    EXPECT_FALSE(item(locked)->succeeded);
    EXPECT_FALSE(item(broken)->succeeded);
    EXPECT_TRUE(row_control(broken, "waitHL")->IsVisible());

    click_row(locked, "openBtnL");
    EXPECT_EQ(dialogs_.hints.back(), gbk("文件尚未转换！"));
    tick("selectAll", false);
    click("convertBtn");
    EXPECT_EQ(dialogs_.hints.back(), gbk("请至少勾选一个文件！"));
}

// Before the service is ready, page counts are read here and only an editable Word job may go.
class pdf2other_unready_test : public pdf2other_test {
protected:
    pdf2other_unready_test() : pdf2other_test(unready()) {}

    static CAsposeService& unready() {
        static test_support::temp_dir folder;
        static CAsposeService service([] {
            s_service_config config;
            config.result_pipe = folder.gbk() + "r";
            config.request_pipe = folder.gbk() + "w";
            config.ready_event = "/kalpora-p2o-unready";
            config.service_path = folder.gbk() + "none.exe";
            return config;
        }());
        return service; // never started: not ready
    }
};

TEST_F(pdf2other_unready_test, counts_pages_locally_and_waits_for_the_service) {
    const std::string a = text_pdf("a.pdf", 4);
    add({a});
    EXPECT_EQ(row_control(a, "pageNumL")->GetText(), "4");
    EXPECT_EQ(jobs().scan_checks(), 0);

    click("convertBtn");
    EXPECT_EQ(dialogs_.module_inits, 1);
    EXPECT_FALSE(item(a)->converting);
    choose("toExcelOpt");
    click_row(a, "startBtnL");
    EXPECT_EQ(dialogs_.module_inits, 2);

    choose("toWordOpt");
    choose("easyRo");
    click_row(a, "startBtnL");
    EXPECT_EQ(dialogs_.module_inits, 2) << "an editable Word job goes to the service";
    EXPECT_TRUE(item(a)->converting);
    click_row(a, "cancelBtnL");
    wait_batch_end();
}

} // namespace
} // namespace pdf2other_test

namespace pdf2other_test {
namespace {

// Item indexes are per list: deleting this page's row 0 must leave another owner's task of item
// 0 alone.
TEST_F(pdf2other_test, deleting_a_row_cancels_only_this_pages_tasks) {
    std::mutex mutex;
    std::vector<S_RPC_RESULT> got;
    int owner = 0;
    service_.register_listener(&owner, [&](S_RPC_RESULT& r) {
        const std::lock_guard lock(mutex);
        got.push_back(r);
    });
    const int task = service_.register_task({&owner, 0, 0, false});

    const std::string a = text_pdf("a.pdf");
    add({a});
    ASSERT_EQ(item(a)->index, 0);
    click_row(a, "delBtnL");
    EXPECT_TRUE(jobs().list().is_empty());

    S_RPC_RESULT answer;
    answer.iKind = kFinalResult;
    answer.iTaskID = task;
    answer.iFuncID = RPC_PDF_TO_OTHER;
    service_.post_result(answer);
    wait_until(
        [&] {
            const std::lock_guard lock(mutex);
            return !got.empty();
        },
        "the other owner's result", 10);
    service_.unregister_listener(&owner);
    const std::lock_guard lock(mutex);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].bCancelled);
}

} // namespace
} // namespace pdf2other_test

namespace pdf2other_test {
namespace {

// A worker that goes on after its job was cancelled must not end the job started again after it.
TEST_F(pdf2other_test, a_cancelled_worker_never_ends_the_next_job_of_its_row) {
    const std::string a = scanned_pdf("a.pdf");
    add({a});
    wait_until([&] { return item(a)->scanned; }, "the scan check");
    recognition_.hold = true;
    recognition_.ignore_stop = true;
    recognition_.first_code = 7;
    tick("ocrRo", true);
    click_row(a, "startBtnL");
    wait_until([&] { return recognition_.jobs_run() == 1; }, "the first job runs");
    click_row(a, "cancelBtnL");
    tick("ocrRo", true);
    click_row(a, "startBtnL");
    EXPECT_TRUE(item(a)->converting);
    recognition_.release(); // the first worker answers 7, then the second one 0
    wait_batch_end();
    EXPECT_EQ(recognition_.jobs_run(), 2);
    EXPECT_TRUE(item(a)->succeeded) << "the cancelled worker's failure ended the new job";
}

} // namespace
} // namespace pdf2other_test

namespace pdf2other_test {
namespace {

// Text from a scan with recognition on goes through COcrService and the real ocrtxt.exe, with the
// page's recognition pool.
TEST_F(pdf2other_test, a_scan_to_text_is_recognised_by_ocrtxt) {
    test_support::private_home home; // the recognition's work folder lies below the documents
    reopen(HELPER_DIR, true);
    const std::string scan = scanned_pdf("scan.pdf");
    add({scan});
    wait_until([&] { return item(scan)->scanned; }, "the scan check");
    choose("toTxtOpt");
    tick("ocrRo2", true);
    click("convertBtn");
    wait_until([&] { return jobs().running_jobs() == 0; }, "the recognition job ends", 120);
    wait_batch_end();
    const auto it = item(scan);
    EXPECT_TRUE(it->ocr_used);
    EXPECT_TRUE(it->succeeded) << row_control(scan, "failedHL")->GetChildAt(0)->GetToolTip();
    EXPECT_TRUE(fs::exists(native(it->output_path)));
}

} // namespace
} // namespace pdf2other_test

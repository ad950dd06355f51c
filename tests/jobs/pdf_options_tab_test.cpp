// The PDF tools page on the headless driver with a recording service: merging, splitting,
// compressing, extracting, encrypting and the decrypt sequence, as a user drives them.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "jobs/convert_list.h"
#include "pdf_tools_tab_fixture.h"
#include "service_link/service_codes.h"
#include "toolkit/button.h"

namespace {

namespace fs = std::filesystem;
using jobs_test::pdf_tools_tab_test;
using jobs_test::tool_call;

// Fixture for the PDF tools page that adds a helper to set up a decrypt run. Every decrypt test
// starts from the same three protected files and the typed password "secret".
class pdf_options_tab : public pdf_tools_tab_test {
protected:
    // Three protected files and a typed password, ready to decrypt.
    std::vector<std::string> protected_files() {
        // The -1 page argument makes each document protected, which the encrypted flag checked
        // below shows.
        std::vector<std::string> paths{document("one.pdf", -1), document("two.pdf", -1),
                                       document("three.pdf", -1)};
        add(paths);
        // The helper waits for the last path's encrypted flag before it chooses decrypt and types
        // the password.
        wait_until([&] { return item(paths[2])->encrypted; }, "the files were not seen protected");
        choose("decryptOpt");
        type("passwordEd2", "secret");
        return paths;
    }
};

TEST_F(pdf_options_tab, merge_sends_checked_readable_files_in_list_order_with_their_ranges) {
    const auto a = document("a.pdf", 5);
    const auto b = document("b.pdf", 3);
    const auto c = document("c.pdf", -2);
    add({a, b, c});
    // In merge mode the header and each row offer options rather than a per-row start button.
    // Split mode swaps both back, as the split test below checks.
    EXPECT_EQ(text("lstStartLa"), gbk("操作"));
    EXPECT_TRUE(row_control(a, "optionHL")->IsVisible());
    EXPECT_FALSE(row_control(a, "startHL")->IsVisible());
    // Page 2 to 3 of the five-page file a is chosen, so pages 1, 4 and 5 show up as excluded for
    // a.
    choose_range(a, "2", "3");

    ASSERT_TRUE(click("convertBtn"));
    const auto merges = wait_calls(RPC_PDF_MERGE, 1);
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].operation, 700);
    // c is damaged, so it stays ticked but is left out of the merge. Only a and b are sent, in
    // list order.
    EXPECT_EQ(merges[0].inputs, (std::vector<std::string>{a, b}));
    // b has no range chosen, so it is sent with an empty exclusion list.
    EXPECT_EQ(merges[0].excluded, (std::vector<std::vector<int>>{{1, 4, 5}, {}}));
    EXPECT_EQ(merges[0].output, docs_.gbk() + gbk("a_PDF合并.pdf"));
    EXPECT_TRUE(item(c)->checked);
    EXPECT_FALSE(item(c)->converting) << "a damaged file stays waiting";
    // While the merge runs, the convert button is hidden and the busy animation is shown in its
    // place.
    EXPECT_TRUE(driver_.find("convertingGif")->IsVisible());
    EXPECT_FALSE(driver_.find("convertBtn")->IsVisible());

    // Answering 0 is taken as success for both merged rows. Each row then records the merged file
    // as its output.
    service_.answer(merges[0], 0);
    wait_until([&] { return finished_state(a, true) && finished_state(b, true); },
               "the merged files did not succeed");
    wait_until([&] { return dialogs_.finishes.size() == 1; }, "no finished dialog");
    EXPECT_EQ(dialogs_.finishes[0], merges[0].output);
    EXPECT_TRUE(driver_.find("convertBtn")->IsVisible());
    // After the batch ends the select-all option is cleared.
    EXPECT_FALSE(dynamic_cast<toolkit::COptionUI*>(driver_.find("selectAll"))->IsSelected());
    EXPECT_EQ(item(b)->output_path, merges[0].output);
    EXPECT_EQ(item(b)->convtype, 11);
}

TEST_F(pdf_options_tab, moving_a_file_up_puts_it_first_and_names_the_merge_after_it) {
    const auto a = document("a.pdf");
    const auto b = document("b.pdf");
    add({a, b});
    // The up button on b moves it above a, so b becomes the first input. The output is named after
    // b and the request carries b's item index.
    ASSERT_TRUE(driver_.click(row_control(b, "upBtnL")));
    ASSERT_TRUE(click("convertBtn"));
    const auto merges = wait_calls(RPC_PDF_MERGE, 1);
    EXPECT_EQ(merges[0].inputs, (std::vector<std::string>{b, a}));
    EXPECT_EQ(merges[0].output, docs_.gbk() + gbk("b_PDF合并.pdf"));
    EXPECT_EQ(merges[0].item_index, item(b)->index);
}

TEST_F(pdf_options_tab, split_at_points_follows_the_typed_text) {
    const auto a = document("a.pdf", 100);
    add({a});
    choose("splitOpt");
    EXPECT_EQ(text("lstStartLa"), gbk("转换"));
    EXPECT_TRUE(row_control(a, "startHL")->IsVisible());
    ASSERT_TRUE(driver_.select_item("splitModeCb", 1));
    // The wide comma typed here is stored as an ASCII comma. Each accepted edit is parsed into
    // split_positions at once.
    type("splitPosEdt", "20" + gbk("，"));
    EXPECT_EQ(text("splitPosEdt"), "20,");
    EXPECT_EQ(tab_->options().split_positions, std::vector<int>{20});
    driver_.type(driver_.find("splitPosEdt"), "x");
    EXPECT_EQ(text("splitPosEdt"), "20,") << "a typed letter is removed again";
    type("splitPosEdt", "50,20,20");
    // Positions are sorted and duplicates dropped: "50,20,20" becomes {20, 50}.
    EXPECT_EQ(tab_->options().split_positions, (std::vector<int>{20, 50}));
    type("splitPosEdt", "0,7");
    // A zero position is dropped, so "0,7" keeps only 7.
    EXPECT_EQ(tab_->options().split_positions, std::vector<int>{7});

    ASSERT_TRUE(click("convertBtn"));
    const auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    EXPECT_EQ(ops[0].operation, 701);
    EXPECT_EQ(ops[0].options.split_mode, 1);
    EXPECT_EQ(ops[0].options.split_positions, std::vector<int>{7});
    // A split writes into a new folder named after the file, and the folder is created on disk
    // before the request is sent.
    const std::string folder = docs_.gbk() + gbk("a_PDF拆分") + "/";
    EXPECT_EQ(ops[0].output, folder + "a.pdf");
    EXPECT_TRUE(fs::is_directory(docs_.path() / "a_PDF拆分"));
}

TEST_F(pdf_options_tab, split_every_n_pages_and_by_range) {
    const auto a = document("a.pdf", 10);
    add({a});
    choose("splitOpt");
    // Split mode 0 is the default combo item, and with it the typed count is sent as
    // pages_per_file.
    type("pageOfSplitEdt", "3");
    ASSERT_TRUE(driver_.click(row_control(a, "startBtnL")));
    auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    EXPECT_EQ(ops[0].options.split_mode, 0);
    EXPECT_EQ(ops[0].options.pages_per_file, 3);
    service_.answer(ops[0], 0);
    wait_until([&] { return finished_state(a, true); }, "the split did not succeed");

    ASSERT_TRUE(driver_.select_item("splitModeCb", 2));
    // Ten pages with the range 3 to 8 leave pages 1, 2, 9 and 10 excluded.
    choose_range(a, "3", "8");
    ASSERT_TRUE(driver_.click(row_control(a, "startBtnL")));
    ops = wait_calls(RPC_PDF_OPERATION, 2);
    EXPECT_EQ(ops[1].options.split_mode, 2);
    EXPECT_EQ(ops[1].excluded[0], (std::vector<int>{1, 2, 9, 10}));
    EXPECT_NE(ops[1].output, ops[0].output) << "a second split gets a new folder";
}

TEST_F(pdf_options_tab, compress_sends_the_mode_and_the_quality_box) {
    const auto a = document("a.pdf");
    add({a});
    choose("compressOpt");
    EXPECT_TRUE(tab_->options().advanced_compression);
    // The quality box takes values from 1 to 100. "0" is cleared, and in "101" the last digit is
    // refused, which leaves "10".
    type("qulityEdt", "0");
    EXPECT_EQ(text("qulityEdt"), "");
    type("qulityEdt", "101");
    EXPECT_EQ(text("qulityEdt"), "10");
    type("qulityEdt", "100");
    // The zoom buttons stop at the bounds: 100 does not go up and 1 does not go down. Two steps up
    // from 1 give 3.
    ASSERT_TRUE(click("zoomInBtn"));
    EXPECT_EQ(text("qulityEdt"), "100");
    type("qulityEdt", "1");
    ASSERT_TRUE(click("zoomOutBtn"));
    EXPECT_EQ(text("qulityEdt"), "1");
    ASSERT_TRUE(click("zoomInBtn"));
    ASSERT_TRUE(click("zoomInBtn"));
    EXPECT_EQ(text("qulityEdt"), "3");
    // Choosing combo item 1 turns off advanced compression, which was on when compress mode was
    // chosen.
    ASSERT_TRUE(driver_.select_item("compressModeCb", 1));

    ASSERT_TRUE(click("convertBtn"));
    const auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    EXPECT_EQ(ops[0].operation, 702);
    EXPECT_FALSE(ops[0].options.advanced_compression);
    EXPECT_EQ(ops[0].options.quality, 3);
    EXPECT_EQ(ops[0].output, docs_.gbk() + gbk("a_PDF压缩.pdf"));
}

TEST_F(pdf_options_tab, extraction_asks_for_the_chosen_format_into_its_folder) {
    const auto a = document("a.pdf");
    add({a});
    choose("extractOpt");
    const char* formats[] = {"jpg", "png", "bmp", "tiff"};
    // The loop walks the formats backwards, so format index 3 makes the first call and index 0 the
    // fourth. That is why the expected count is 4 - choice.
    for (int choice = 3; choice >= 0; --choice) {
        ASSERT_TRUE(driver_.select_item("excelFormatCb", choice));
        ASSERT_TRUE(driver_.click(row_control(a, "startBtnL")));
        const auto ops = wait_calls(RPC_PDF_OPERATION, static_cast<std::size_t>(4 - choice));
        EXPECT_EQ(ops.back().operation, 703);
        EXPECT_EQ(ops.back().options.image_format, formats[choice]);
        // Only the folder name's prefix is checked, because each extraction gets its own folder.
        EXPECT_EQ(fs::path(ops.back().output)
                      .parent_path()
                      .filename()
                      .string()
                      .find(gbk("a_PDF图片提取")),
                  0u);
        service_.answer(ops.back(), 0);
        wait_until([&] { return finished_state(a, true); }, "the extraction did not succeed");
    }
}

TEST_F(pdf_options_tab, encrypting_without_a_password_starts_nothing) {
    const auto a = document("a.pdf");
    add({a});
    choose("encryptOpt");
    // A password made only of spaces counts as none. Both the convert button and the row start
    // show the hint, and no request goes out.
    type("passwordEd1", "   ");
    ASSERT_TRUE(click("convertBtn"));
    ASSERT_TRUE(driver_.click(row_control(a, "startBtnL")));
    EXPECT_EQ(dialogs_.hints, (std::vector<std::string>{gbk("请输入密码！"), gbk("请输入密码！")}));
    EXPECT_TRUE(service_.calls(RPC_PDF_OPERATION).empty());

    type("passwordEd1", " p w ");
    ASSERT_TRUE(click("convertBtn"));
    const auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    EXPECT_EQ(ops[0].operation, 705);
    EXPECT_EQ(ops[0].options.password, " p w ") << "the request carries the password as typed";
    EXPECT_EQ(item(a)->password, " p w ");
}

TEST_F(pdf_options_tab, nothing_ticked_and_wrong_files_are_refused_with_hints) {
    const auto a = document("a.pdf");
    const auto txt = document("notes.txt");
    // add_files is called directly, so the extension check can refuse the text file with a hint
    // before any row exists.
    tab_->add_files({txt});
    EXPECT_EQ(dialogs_.hints, std::vector<std::string>{gbk("文件扩展应为(*.pdf)")});
    EXPECT_FALSE(tab_->list()->IsVisible());

    // While the service is not ready, adding a file asks for module setup once and lists nothing.
    service_.ready = false;
    tab_->add_files({a});
    EXPECT_EQ(dialogs_.module_inits, 1);
    EXPECT_TRUE(tab_->list()->is_empty());

    service_.ready = true;
    // The same path given twice makes one row. Once a row exists, the list replaces the drag
    // prompt.
    add({a, a});
    EXPECT_EQ(tab_->list()->items().size(), 1u) << "a file is listed once";
    EXPECT_TRUE(tab_->list()->IsVisible());
    EXPECT_FALSE(driver_.find("dragBtnV")->IsVisible());
    // Clicking the checkbox unticks the only row, so convert refuses with a hint.
    ASSERT_TRUE(driver_.click(row_control(a, "checkboxL")));
    ASSERT_TRUE(click("convertBtn"));
    EXPECT_EQ(dialogs_.hints.back(), gbk("请至少勾选一个文件！"));
    // Opening a row that has no output yet gives a hint instead of opening anything.
    ASSERT_TRUE(driver_.click(row_control(a, "openBtnL")));
    EXPECT_EQ(dialogs_.hints.back(), gbk("文件尚未转换！"));
}

TEST_F(pdf_options_tab, decrypt_runs_one_file_after_another_through_a_wrong_password) {
    const auto paths = protected_files();
    ASSERT_TRUE(click("convertBtn"));
    auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    EXPECT_EQ(ops[0].inputs[0], paths[0]);
    // Decrypt sends one request per file and starts the next file only after the previous one is
    // answered.
    EXPECT_EQ(ops[0].operation, 704);
    EXPECT_EQ(ops[0].options.password, "secret");

    service_.answer(ops[0], 0);
    ops = wait_calls(RPC_PDF_OPERATION, 2);
    EXPECT_EQ(ops[1].inputs[0], paths[1]);

    // This sets the reply the password dialog will give the next time the tab asks for a password.
    answer_password("right");
    // Code 3 with "wrong password" makes the tab ask for a password for two.pdf. It then resends
    // the same file with the reply.
    service_.answer(ops[1], 3, "wrong password");
    ops = wait_calls(RPC_PDF_OPERATION, 3);
    EXPECT_EQ(seen_name_, "two.pdf");
    EXPECT_EQ(ops[2].inputs[0], paths[1]) << "the second file is tried again before the third";
    EXPECT_EQ(ops[2].options.password, "right") << "the dialog's password, trimmed";
    EXPECT_EQ(ops[2].output, ops[1].output) << "the retry keeps its name";
    // Only the retried job is running at this point, because the sequence still holds the third
    // file back.
    EXPECT_EQ(tab_->running_jobs(), 1);

    service_.answer(ops[2], 0);
    ops = wait_calls(RPC_PDF_OPERATION, 4);
    EXPECT_EQ(ops[3].inputs[0], paths[2]);
    // The password from the dialog stays in use for the files that follow.
    EXPECT_EQ(ops[3].options.password, "right");
    EXPECT_TRUE(dialogs_.finishes.empty()) << "no finished dialog before the last file";

    service_.answer(ops[3], 0);
    wait_until([&] { return !tab_->decrypt_sequence_running() && !dialogs_.finishes.empty(); },
               "the sequence did not end with the finished dialog");
    // One more pump gives a second finished dialog the chance to appear before the count is
    // checked.
    driver_.pump();
    EXPECT_EQ(dialogs_.finishes, std::vector<std::string>{ops[0].output}) << "shown once";
    EXPECT_EQ(ops[0].output, docs_.gbk() + gbk("one_PDF解密.pdf"));
    for (const auto& path : paths)
        EXPECT_TRUE(finished_state(path, true)) << path;
}

TEST_F(pdf_options_tab, a_skipped_file_fails_and_the_sequence_goes_on) {
    const auto paths = protected_files();
    ASSERT_TRUE(click("convertBtn"));
    auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    answer_password(""); // skip
    // With an empty reply, the refused file fails and the sequence goes straight on to the next
    // file.
    service_.answer(ops[0], 3, "wrong password");
    ops = wait_calls(RPC_PDF_OPERATION, 2);
    EXPECT_EQ(ops[1].inputs[0], paths[1]);
    wait_until([&] { return finished_state(paths[0], false); }, "the skipped file did not fail");
    EXPECT_EQ(tab_->running_jobs(), 1);
}

// The service went away during a decrypt: no password was refused, so the file fails as any job
// and the sequence goes on without asking for a password.
TEST_F(pdf_options_tab, a_decrypt_the_service_left_unanswered_fails_without_a_password_question) {
    const auto paths = protected_files();
    // This reply is never used, because the service-ended code is not a password refusal. The next
    // file still goes out with "secret".
    answer_password("right");
    ASSERT_TRUE(click("convertBtn"));
    auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    service_.answer(ops[0], RPC_SERVICE_ENDED, "gone");
    ops = wait_calls(RPC_PDF_OPERATION, 2);
    EXPECT_EQ(ops[1].inputs[0], paths[1]);
    EXPECT_EQ(ops[1].options.password, "secret");
    EXPECT_TRUE(seen_name_.empty()) << "a password was asked for";
    wait_until([&] { return finished_state(paths[0], false); }, "the file did not fail");
}

TEST_F(pdf_options_tab, decrypt_sequence_passes_over_a_file_that_cannot_start) {
    const auto damaged = document("damaged.pdf", -2);
    const auto locked = document("locked.pdf", -1);
    add({damaged, locked});
    // The page-count probes must have marked both files before decrypt starts, so the damaged one
    // is known as unreadable.
    wait_until([&] { return item(locked)->encrypted && !item(damaged)->readable; },
               "the page counts were not applied");
    choose("decryptOpt");
    type("passwordEd2", "secret");
    ASSERT_TRUE(click("convertBtn"));
    const auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    EXPECT_EQ(ops[0].inputs[0], locked) << "the sequence waited for a file that never started";
    service_.answer(ops[0], 0);
    wait_until([&] { return !tab_->decrypt_sequence_running(); }, "the sequence did not end");
}

TEST_F(pdf_options_tab, a_file_gone_from_disk_fails_without_a_request_and_the_sequence_goes_on) {
    const auto paths = protected_files();
    // The first file is deleted after it was listed. It fails at once, and the sequence starts the
    // second file.
    fs::remove(docs_.path() / "one.pdf");
    ASSERT_TRUE(click("convertBtn"));
    const auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    EXPECT_EQ(ops[0].inputs[0], paths[1]) << "the service would never answer for a missing file";
    EXPECT_TRUE(finished_state(paths[0], false));
    // No output file is left behind for the missing input.
    EXPECT_FALSE(fs::exists(docs_.path() / "one_PDF解密.pdf"));
    EXPECT_EQ(tab_->running_jobs(), 1);
}

TEST_F(pdf_options_tab, a_file_that_cannot_start_leaves_no_empty_folder) {
    const auto damaged = document("damaged.pdf", -2);
    add({damaged});
    choose("splitOpt");
    ASSERT_TRUE(click("convertBtn"));
    // Pumping lets any queued start run before the checks, so the absence of a request and of a
    // folder is meaningful.
    driver_.pump();
    EXPECT_TRUE(service_.calls(RPC_PDF_OPERATION).empty());
    EXPECT_FALSE(fs::exists(docs_.path() / "damaged_PDF拆分"));
    EXPECT_TRUE(driver_.find("convertBtn")->IsVisible());
}

TEST_F(pdf_options_tab, deleting_the_waited_for_row_moves_the_sequence_on) {
    const auto paths = protected_files();
    ASSERT_TRUE(click("convertBtn"));
    auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    // Deleting the row that the sequence is waiting on cancels its job in the service by item
    // index, and the next file starts.
    ASSERT_TRUE(driver_.click(row_control(paths[0], "delBtnL")));
    const auto cancelled = service_.cancelled_items();
    EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), ops[0].item_index), cancelled.end());
    ops = wait_calls(RPC_PDF_OPERATION, 2);
    EXPECT_EQ(ops[1].inputs[0], paths[1]) << "the sequence waited for a deleted row";
    // The late answer for the deleted row does not bring the row back or add a running job.
    service_.answer(ops[0], 0); // the deleted row's late result is dropped
    EXPECT_EQ(tab_->list()->items().size(), 2u);
    EXPECT_EQ(tab_->running_jobs(), 1);
}

TEST_F(pdf_options_tab, a_row_started_decrypt_may_end_with_the_finished_dialog) {
    const auto paths = protected_files();
    // A single row started with its own button runs outside the sequence and still ends with the
    // finished dialog.
    ASSERT_TRUE(driver_.click(row_control(paths[1], "startBtnL")));
    const auto ops = wait_calls(RPC_PDF_OPERATION, 1);
    service_.answer(ops[0], 0);
    wait_until([&] { return dialogs_.finishes.size() == 1; }, "no finished dialog");
}

TEST_F(pdf_options_tab, clearing_the_list_during_a_batch_ends_it_without_the_dialog) {
    const auto a = document("a.pdf");
    const auto b = document("b.pdf");
    add({a, b});
    choose("compressOpt");
    ASSERT_TRUE(click("convertBtn"));
    // Compress starts every ticked file at once, so both requests are out before either is
    // answered.
    const auto ops = wait_calls(RPC_PDF_OPERATION, 2);
    service_.answer(ops[0], 0);
    wait_until([&] { return finished_state(a, true) && tab_->running_jobs() == 1; },
               "the first file did not end");

    // Clearing the list while b still runs drops its job and brings back the drag prompt and the
    // convert button.
    ASSERT_TRUE(click("clearListBtn"));
    driver_.pump();
    EXPECT_EQ(tab_->running_jobs(), 0);
    EXPECT_TRUE(tab_->list()->is_empty());
    EXPECT_TRUE(driver_.find("dragBtnV")->IsVisible());
    EXPECT_TRUE(driver_.find("convertBtn")->IsVisible());
    service_.answer(ops[1], 0);
    // The predicate is never true, so this pumps for the full 200 ms, giving b's late answer time
    // to arrive. No finished dialog should follow from it.
    driver_.pump_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(dialogs_.finishes.empty());
}

} // namespace

// The PDF tools page's job rules without a window: operations, which items start, output names,
// the merge request and the extraction formats.

#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "jobs/pdf_tools_jobs.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using item_ptr = std::shared_ptr<s_pdf_options_list_item>;

std::string gbk(const char* utf8) {
    return utility::utf8_to_gbk(utf8);
}

// Builds an unconverted list item for <stem>.pdf in the directory, with GBK paths. source_path is
// source_dir and the file name joined with nothing between them.
item_ptr item_in(const test_support::temp_dir& dir, const std::string& stem) {
    auto item = std::make_shared<s_pdf_options_list_item>();
    item->stem = stem;
    item->file_name = stem + ".pdf";
    item->source_dir = dir.gbk();
    item->source_path = item->source_dir + item->file_name;
    return item;
}

// Dereferences the lookup without a check, so only known operation ids (700 to 705 here) may be
// passed.
jobs::PdfToolOperation op(int id) {
    return *jobs::pdf_tool_operation_of_id(id);
}

// Each option name maps to an operation id, a convtype and an options page. Decrypt (704) and
// encrypt (705) sit on pages 5 and 4, the reverse of their id order. A name that is not an
// operation, such as "selectAll", finds nothing.
TEST(PdfToolsJobs, OperationsByOptionName) {
    const struct {
        const char* option;
        int id;
        int convtype;
        int page;
    } cases[] = {{"mergeOpt", 700, 11, 0},    {"splitOpt", 701, 12, 1},
                 {"compressOpt", 702, 15, 2}, {"extractOpt", 703, 16, 3},
                 {"encryptOpt", 705, 13, 4},  {"decryptOpt", 704, 14, 5}};
    for (const auto& c : cases) {
        const auto found = jobs::pdf_tool_operation_of_option(c.option);
        ASSERT_TRUE(found) << c.option;
        EXPECT_EQ(found->operation, c.id) << c.option;
        EXPECT_EQ(found->convtype, c.convtype) << c.option;
        EXPECT_EQ(found->options_page, c.page) << c.option;
    }
    EXPECT_FALSE(jobs::pdf_tool_operation_of_option("selectAll"));
}

TEST(PdfToolsJobs, OnlyDecryptStartsAProtectedFileAndNothingStartsADamagedOne) {
    s_pdf_options_list_item plain;
    s_pdf_options_list_item locked;
    locked.encrypted = true;
    s_pdf_options_list_item damaged;
    damaged.readable = false;
    // The five operations other than decrypt refuse a protected item and accept a plain one.
    // Decrypt alone accepts a protected item, and all six refuse an unreadable one.
    for (const int id : {700, 701, 702, 703, 705}) {
        EXPECT_TRUE(jobs::pdf_tool_can_start(plain, id)) << id;
        EXPECT_FALSE(jobs::pdf_tool_can_start(locked, id)) << id;
        EXPECT_FALSE(jobs::pdf_tool_can_start(damaged, id)) << id;
    }
    EXPECT_TRUE(jobs::pdf_tool_can_start(locked, 704));
    EXPECT_FALSE(jobs::pdf_tool_can_start(damaged, 704));
}

TEST(PdfToolsJobs, ExtractionFormatsFollowTheFormatBox) {
    EXPECT_EQ(jobs::extraction_image_format(0), "jpg");
    EXPECT_EQ(jobs::extraction_image_format(1), "png");
    EXPECT_EQ(jobs::extraction_image_format(2), "bmp");
    EXPECT_EQ(jobs::extraction_image_format(3), "tiff");
    // Indexes 0 to 3 follow the format box, and an index outside it, such as -1, falls back to
    // jpg.
    EXPECT_EQ(jobs::extraction_image_format(-1), "jpg");
}

// The compressed output's name is already taken in the folder, so "(0)" goes before the extension
// rather than replacing the existing file. Naming also stamps the operation id and convtype on the
// item.
TEST(PdfToolsJobs, FileOutputsAreSuffixedAndNeverReplaceAFile) {
    test_support::temp_dir dir;
    dir.write("a_PDF压缩.pdf", "taken");
    auto item = item_in(dir, "a");
    // A false return means naming succeeded. An empty export directory keeps the output beside its
    // source.
    ASSERT_FALSE(jobs::name_pdf_tool_output(*item, op(702), ""));
    EXPECT_EQ(item->output_path, dir.gbk() + gbk("a_PDF压缩(0).pdf"));
    EXPECT_EQ(item->output_dir, dir.gbk());
    EXPECT_FALSE(item->output_is_folder);
    EXPECT_EQ(item->operation, 702);
    EXPECT_EQ(item->convtype, 15);

    // Merge, decrypt and encrypt each write one file next to the source, named with the stem and
    // their own suffix. No "(0)" is added because nothing named after b exists.
    for (const auto& [id, suffix] :
         {std::pair{700, "_PDF合并"}, std::pair{704, "_PDF解密"}, std::pair{705, "_PDF加密"}}) {
        auto other = item_in(dir, "b");
        ASSERT_FALSE(jobs::name_pdf_tool_output(*other, op(id), "")) << id;
        EXPECT_EQ(other->output_path, dir.gbk() + "b" + gbk(suffix) + ".pdf") << id;
    }
}

// Split and extraction name a folder from the stem and the operation's suffix, with a trailing
// separator. output_path is that folder plus the source file name.
TEST(PdfToolsJobs, SplitAndExtractionWriteANewFolderMadeAtOnce) {
    test_support::temp_dir dir;
    test_support::temp_dir export_dir;
    for (const auto& [id, suffix] : {std::pair{701, "_PDF拆分"}, std::pair{703, "_PDF图片提取"}}) {
        auto item = item_in(dir, "a");
        ASSERT_FALSE(jobs::name_pdf_tool_output(*item, op(id), "")) << id;
        const std::string folder = dir.gbk() + "a" + gbk(suffix) + "/";
        EXPECT_EQ(item->output_dir, folder) << id;
        EXPECT_EQ(item->output_path, folder + "a.pdf") << id;
        EXPECT_TRUE(item->output_is_folder) << id;
        // The folder already exists on disk right after naming, before any job has run.
        EXPECT_TRUE(fs::is_directory(dir.path() / (std::string("a") + suffix))) << id;

        // The export folder, when the user saves there.
        auto exported = item_in(dir, "a");
        // A non-empty export directory takes the place of the source directory as the parent of
        // the new folder.
        ASSERT_FALSE(jobs::name_pdf_tool_output(*exported, op(id), export_dir.gbk())) << id;
        EXPECT_EQ(exported->output_dir, export_dir.gbk() + "a" + gbk(suffix) + "/") << id;
    }
}

TEST(PdfToolsJobs, MergeTakesCheckedReadableUnprotectedItemsInListOrder) {
    test_support::temp_dir dir;
    auto a = item_in(dir, "a");
    a->excluded_pages = {1, 4, 5};
    auto b = item_in(dir, "b");
    auto damaged = item_in(dir, "c");
    damaged->readable = false;
    auto unticked = item_in(dir, "d");
    unticked->checked = false;
    auto locked = item_in(dir, "e");
    locked->encrypted = true;

    // Only checked, readable, unprotected items are kept, in the order passed, so b comes before
    // a. excluded_pages runs in step with inputs, with an empty list for b.
    const auto batch = jobs::build_merge_batch({b, damaged, a, unticked, locked});
    ASSERT_EQ(batch.items.size(), 2u);
    EXPECT_EQ(batch.items[0], b);
    EXPECT_EQ(batch.inputs, (std::vector<std::string>{b->source_path, a->source_path}));
    EXPECT_EQ(batch.excluded_pages, (std::vector<std::vector<int>>{{}, {1, 4, 5}}));
}

} // namespace

#include <string>

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "support/temp_dir.h"

namespace {

using test_support::temp_dir;

// Digests computed with an independent MD5 (Python's hashlib).
const std::string kEmptyMd5 = "D41D8CD98F00B204E9800998ECF8427E";
const std::string kFoxMd5 = "9E107D9D372BB6826BD81D3542A419D6";
const std::string kA2500Md5 = "02CC5D5DE2E53B5ED3F09A965BD77700";     // 2500 x 'a'
const std::string kBytes3072Md5 = "A52DFF8366B1473D2E13EDD2415DEF67"; // bytes 0..255 x 12

std::string all_bytes_times_12() {
    std::string text;
    for (int round = 0; round < 12; ++round) {
        for (int b = 0; b < 256; ++b) {
            text += static_cast<char>(b);
        }
    }
    return text;
}

TEST(TextMd5, KnownDigestsInUppercaseHex) {
    EXPECT_EQ(utility::text_md5(""), kEmptyMd5);
    EXPECT_EQ(utility::text_md5("The quick brown fox jumps over the lazy dog"), kFoxMd5);
    EXPECT_EQ(utility::text_md5(std::string(2500, 'a')), kA2500Md5);   // pieces of 1024
    EXPECT_EQ(utility::text_md5(all_bytes_times_12()), kBytes3072Md5); // NULs are data
}

TEST(FileMd5, DigestsTheWholeFile) {
    temp_dir dir;
    const struct {
        const char* name;
        std::string contents;
        const std::string& expected;
    } cases[] = {
        {"empty.bin", "", kEmptyMd5},
        {"fox.txt", "The quick brown fox jumps over the lazy dog", kFoxMd5},
        {"a.txt", std::string(2500, 'a'), kA2500Md5},
        {"bytes.bin", all_bytes_times_12(), kBytes3072Md5}, // exactly three blocks
    };
    for (const auto& c : cases) {
        dir.write(c.name, c.contents);
        EXPECT_EQ(utility::file_md5(dir.gbk() + c.name), c.expected) << c.name;
    }
}

TEST(FileMd5, GbkPathReachesTheFile) {
    temp_dir dir;
    dir.write("\xE4\xB8\xAD\xE6\x96\x87.txt", "The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(utility::file_md5(dir.gbk() + "\xD6\xD0\xCE\xC4.txt"), kFoxMd5); // "中文.txt"
}

TEST(FileMd5, UnreadableFileGivesEmptyText) {
    temp_dir dir;
    EXPECT_EQ(utility::file_md5(dir.gbk() + "missing.pdf"), "");
    EXPECT_EQ(utility::file_md5(dir.gbk()), ""); // a folder opens but cannot be read
}

} // namespace

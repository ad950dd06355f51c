#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/desktop.h"

namespace {

TEST(Desktop, FileUrisPercentEncodeEverythingButUnreservedBytes) {
    const struct {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/home/u/out/a-b_c.~1.pdf", "file:///home/u/out/a-b_c.~1.pdf"},
        {"/home/u/my file,1'2\".pdf", "file:///home/u/my%20file%2C1%272%22.pdf"},
        {"/tmp/\xE4\xB8\xAD#?%.docx", "file:///tmp/%E4%B8%AD%23%3F%25.docx"},
        {"/tmp/./a/../b", "file:///tmp/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::file_uri(c.path), c.uri) << c.path;
    }
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(platform::file_uri("rel"), platform::file_uri(cwd + "/rel"));
}

TEST(Desktop, ShowItemsCommandsCarryTheUriAsOneArgument) {
    const std::filesystem::path item = "/tmp/a,b'c.pdf";
    EXPECT_EQ(platform::show_items_command("dbus-send", item),
              (std::vector<std::string>{
                  "dbus-send", "--session", "--print-reply", "--reply-timeout=10000",
                  "--dest=org.freedesktop.FileManager1", "--type=method_call",
                  "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                  "array:string:file:///tmp/a%2Cb%27c.pdf", "string:"}));
    EXPECT_EQ(platform::show_items_command("gdbus", item),
              (std::vector<std::string>{"gdbus", "call", "--session", "--timeout", "10", "--dest",
                                        "org.freedesktop.FileManager1", "--object-path",
                                        "/org/freedesktop/FileManager1", "--method",
                                        "org.freedesktop.FileManager1.ShowItems",
                                        "['file:///tmp/a%2Cb%27c.pdf']", "''"}));
}

TEST(Desktop, OpenCommandKeepsTheTargetFromLookingLikeAnOption) {
    EXPECT_EQ(platform::open_command("/home/u/a b.pdf"),
              (std::vector<std::string>{"xdg-open", "/home/u/a b.pdf"}));
    EXPECT_EQ(platform::open_command("--help"), (std::vector<std::string>{"xdg-open", "./--help"}));
}

} // namespace

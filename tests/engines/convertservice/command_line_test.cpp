// kalpora-convert's command line.

#include <gtest/gtest.h>

#include "convertservice/client/command_line.h"

namespace {

using convertservice::parse_command_line;

TEST(CommandLine, CommandsOptionsAndFiles) {
    std::string error;
    const auto c = parse_command_line(
        {"split", "--at", "3,7", "--exclude", "2", "-o", "parts", "a b.pdf", "c.pdf"}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->command, "split");
    EXPECT_EQ(c->split_mode, 1);
    EXPECT_EQ(c->at, (std::vector<int>{3, 7}));
    EXPECT_EQ(c->excluded, (std::vector<int>{2}));
    EXPECT_EQ(c->output, "parts");
    EXPECT_EQ(c->files.size(), 2u);

    const auto images =
        parse_command_line({"images-to-pdf", "--uniform", "width", "--compress", "a.jpg"}, error);
    ASSERT_TRUE(images) << error;
    EXPECT_TRUE(images->uniform);
    EXPECT_EQ(images->uniform_mode, 1);
    EXPECT_TRUE(images->compress);

    const auto word = parse_command_line({"docx", "--easy-edit", "a.pdf"}, error);
    ASSERT_TRUE(word) << error;
    EXPECT_TRUE(word->easy_edit);
    EXPECT_FALSE(word->one_sheet);
    const auto excel = parse_command_line({"xlsx", "--one-sheet", "a.pdf"}, error);
    ASSERT_TRUE(excel) << error;
    EXPECT_TRUE(excel->one_sheet);
    EXPECT_FALSE(excel->easy_edit);
}

TEST(CommandLine, MistakesAreRefusedWithAReason) {
    const std::vector<std::vector<std::string>> wrong = {
        {},                                   // no command
        {"convert", "a.pdf"},                 // unknown command
        {"txt"},                              // no file
        {"txt", "--dpi", "0", "a.pdf"},       // not a positive number
        {"txt", "--exclude", "1,x", "a.pdf"}, // not a list of numbers
        {"txt", "a.pdf", "-o"},               // option without its value
        {"txt", "--unknown", "a.pdf"},        // unknown option
        {"images-to-pdf", "--uniform", "diagonal", "a.jpg"},
    };
    for (const auto& args : wrong) {
        std::string error;
        EXPECT_FALSE(parse_command_line(args, error)) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace

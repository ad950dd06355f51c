#pragma once
// The base of the tests that run one helper program on files in a temporary folder.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine_runner.h"
#include "support/temp_dir.h"

namespace engines_test {

class program_test : public ::testing::Test {
protected:
    explicit program_test(std::string executable) : executable_(std::move(executable)) {}

    // The program's exit code for these arguments (see run_engine).
    int run(const std::vector<std::string>& arguments) const {
        return run_engine(executable_, arguments);
    }
    // A call of the program that must end with an exit code; `name` tells the cases apart.
    struct exit_case {
        const char* name;
        std::vector<std::string> arguments;
        int exit_code;
    };
    void expect_exit_codes(const std::vector<exit_case>& cases) const {
        for (const auto& c : cases)
            EXPECT_EQ(run(c.arguments), c.exit_code) << c.name;
    }

    // A file of the test's folder, as the UTF-8 text the programs' arguments take.
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    test_support::temp_dir dir;

private:
    std::string executable_;
};

} // namespace engines_test

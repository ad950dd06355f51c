#pragma once
// The real kalpora program laid out as an installation below a temporary folder, with the user's
// folders beside it, run with a script of steps through the program's test switch
// (src/shell/automation.h) on Qt's offscreen platform.
//
// Two kinds: with the fake conversion service (the window alone), or with the real service and
// helper programs of this build, hard-linked into the program folder, for work on real documents.
// The settings always point the servers at the given recording server.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/temp_dir.h"

namespace program_test {

enum class service_kind { fake, real };

class program_installation {
public:
    program_installation(const test_support::http_server& server, service_kind kind,
                         const std::vector<std::string>& extra_settings = {});

    // Runs the program with the steps until it ends by itself; its exit status, -1 when it had to
    // be killed after the deadline.
    int run(const std::vector<std::string>& steps,
            std::chrono::seconds deadline = std::chrono::seconds(90));

    // The transcript's lines, "done" at the end when every step ran.
    std::vector<std::string> transcript() const;
    // The steps of the transcript that failed ("fail ..."), for a readable assertion.
    std::vector<std::string> failed_steps() const;
    std::string debug_log() const;

    std::filesystem::path home() const { return dir_.path() / "home"; }
    std::filesystem::path program() const { return program_; }
    // A folder for the test's own documents (blanks and Chinese in its name are the test's choice).
    std::filesystem::path documents() const { return dir_.path() / "docs"; }

private:
    std::filesystem::path transcript_path() const { return dir_.path() / "transcript"; }

    test_support::temp_dir dir_;
    std::filesystem::path program_;
    service_kind kind_;
};

} // namespace program_test

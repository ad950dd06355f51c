#pragma once
// The scriptable stand-in for the conversion service (tests/support/fake_service/). It speaks the
// real protocol over the real sockets: connects to both, posts the ready semaphore after a delay,
// and answers each request as its script says for the request's function id.
//
// A test writes a script, installs a copy of the fake under the name the controller looks for
// (the name is how stale copies are found and killed, so tests use names of their own), and
// lets the controller launch it. The fake reads "fake_service.script" beside its executable, or
// the script file named by its first argument; "--hang" makes it wait until it is killed.

#include <filesystem>
#include <map>
#include <string>

namespace test_support {

enum class fake_mode {
    answer,     // progress notices, then one final result
    silent,     // no answer at all
    bad_magic,  // a frame with a wrong magic first, then the answer
    not_json,   // a final result whose body is not JSON
    wrong_type, // a final result whose "iReturnValue" is a text
    exit,       // the service ends as soon as it reads the request
    echo,       // the final result's message is the request body (GBK turned into UTF-8)
    twice,      // the final result is sent twice
};

struct fake_answer {
    fake_mode mode = fake_mode::answer;
    int return_value = 0;
    int delay_ms = 0; // before answering
    int progress = 0; // progress notices before the final result
    std::string msg;  // UTF-8
};

struct fake_service_script {
    std::filesystem::path result_socket;
    std::filesystem::path request_socket;
    std::string ready_event;
    int ready_delay_ms = 0;
    bool post_ready = true;
    bool connect = true;
    std::map<int, fake_answer> answers; // by function id; others: answer 0 with no message

    void write(const std::filesystem::path& file) const;
};

// The built fake service executable.
std::filesystem::path fake_service_binary();

// Copies the fake to <folder>/service/<exe_name> with the script beside it; its native path.
std::filesystem::path install_fake_service(const std::filesystem::path& folder,
                                           const std::string& exe_name,
                                           const fake_service_script& script);

} // namespace test_support

#include "support/fake_service_script.h"

#include <fstream>

namespace test_support {
namespace {

const char* mode_name(fake_mode mode) {
    switch (mode) {
    case fake_mode::silent:
        return "silent";
    case fake_mode::bad_magic:
        return "bad_magic";
    case fake_mode::not_json:
        return "not_json";
    case fake_mode::wrong_type:
        return "wrong_type";
    case fake_mode::exit:
        return "exit";
    case fake_mode::echo:
        return "echo";
    case fake_mode::twice:
        return "twice";
    default:
        return "answer";
    }
}

} // namespace

// One setting per line; an answer line ends with the message, which may hold blanks.
void fake_service_script::write(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "result_socket " << result_socket.native() << "\n";
    out << "request_socket " << request_socket.native() << "\n";
    out << "ready_event " << ready_event << "\n";
    out << "ready_delay_ms " << ready_delay_ms << "\n";
    out << "post_ready " << (post_ready ? 1 : 0) << "\n";
    out << "connect " << (connect ? 1 : 0) << "\n";
    for (const auto& [func, a] : answers) {
        out << "answer " << func << " " << mode_name(a.mode) << " " << a.return_value << " "
            << a.delay_ms << " " << a.progress << " " << a.msg << "\n";
    }
}

std::filesystem::path fake_service_binary() {
    return KALPORA_FAKE_SERVICE;
}

std::filesystem::path install_fake_service(const std::filesystem::path& folder,
                                           const std::string& exe_name,
                                           const fake_service_script& script) {
    const auto service_dir = folder / "service";
    std::filesystem::create_directories(service_dir);
    const auto exe = service_dir / exe_name;
    std::filesystem::copy_file(fake_service_binary(), exe,
                               std::filesystem::copy_options::overwrite_existing);
    script.write(service_dir / "fake_service.script");
    return exe;
}

} // namespace test_support

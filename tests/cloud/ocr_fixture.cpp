#include "ocr_fixture.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include <openssl/evp.h>

#include "pdf_rendering.h"
#include "pdf_writer.h"
#include "platform/encoding.h"
#include "support/fake_service_script.h"

namespace ocr_testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Wraps text in single quotes for /bin/sh, and each quote inside becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Appends the process id, so own_name("x") in process 4242 gives "x-4242" and test programs
// running side by side get different names.
std::string own_name(const char* base) {
    return std::string(base) + "-" + std::to_string(::getpid());
}

s_service_config config_in(const fs::path& folder) {
    s_service_config config;
    config.result_pipe = platform::gbk_path(folder / kResultPipeName);
    config.request_pipe = platform::gbk_path(folder / kRequestPipeName);
    // POSIX named semaphores take a name that starts with a slash.
    config.ready_event = "/" + own_name("kalpora-ocr-test");
    config.ready_timeout = 60s;
    return config;
}

std::unique_ptr<CAsposeService> started(const s_service_config& config) {
    auto service = std::make_unique<CAsposeService>(config);
    service->init();
    // started waits 70 s, ten seconds more than the config's 60 s ready timeout; a service that
    // never gets ready throws, which fails whichever test first asked for it.
    if (!service->wait_ready(70s))
        throw std::runtime_error("the conversion service did not get ready in 70 s");
    return service;
}

struct real_service_holder {
    real_service_holder() {
        // The script has to be on disk before started runs init on a config whose service_path
        // names it.
        auto config = config_in(folder.path());
        // A script of its own name starts the service on this program's sockets and semaphore.
        write_script(folder.path(), own_name("ocr-service"),
                     "exec " + shell_quoted(SERVICE_PATH) + " --sockets " +
                         shell_quoted(folder.path().string()) + " --ready-event " +
                         shell_quoted(config.ready_event) + "\n");
        config.service_path = platform::gbk_path(folder.path() / own_name("ocr-service"));
        service = started(config);
    }
    test_support::temp_dir folder; // destroyed after the service
    std::unique_ptr<CAsposeService> service;
};

} // namespace

CAsposeService& real_service() {
    // A function-local static is built on the first call, once even if first calls overlap, and is
    // destroyed at program exit: the service goes first, then its folder.
    static real_service_holder holder;
    return *holder.service;
}

late_service::late_service(int delay_ms) {
    auto config = config_in(folder.path());
    config.ready_event += "-late";
    test_support::fake_service_script script;
    script.result_socket = folder.path() / kResultPipeName;
    script.request_socket = folder.path() / kRequestPipeName;
    script.ready_event = config.ready_event;
    // Both function ids get the same answer: code 0 with message "1,", sent after delay_ms.
    for (const int func : {110, 111})
        script.answers[func] = {test_support::fake_mode::answer, 0, delay_ms, 0, "1,"};
    config.service_path = platform::gbk_path(
        test_support::install_fake_service(folder.path(), own_name("late-service"), script));
    service = started(config);
}

late_service::~late_service() = default;

void write_text_png(const fs::path& png, const std::vector<std::string>& lines) {
    engines_test::render_text_png(png, kFont, 0, lines, 28, 150);
}

std::pair<int, int> png_size(const fs::path& png) {
    const std::string bytes = test_support::read_file(png);
    // The two words read below end at byte 24, hence the minimum length.
    if (bytes.size() < 24)
        throw std::runtime_error("not a PNG: " + png.string());
    // Reads four bytes at `at` as a big-endian number, so 00 00 01 2C gives 300.
    auto word = [&](std::size_t at) {
        int value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

void write_text_pdf(const fs::path& pdf, int pages) {
    std::vector<engines_test::page_content> content;
    for (int page = 1; page <= pages; ++page) {
        engines_test::page_content one;
        one.text(72, 100, 24, "Page " + std::to_string(page) + " of the test");
        content.push_back(one);
    }
    engines_test::write_pdf(pdf, content);
}

void write_script(const fs::path& folder, const std::string& name, const std::string& body) {
    const auto file = folder / name;
    // The temporary stream is flushed and closed at the end of this statement, before the
    // permissions are changed.
    std::ofstream(file) << "#!/bin/sh\n" << body;
    // Mode 0744, so the owner may run the script.
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

std::string md5_hex(const fs::path& file) {
    const std::string bytes = test_support::read_file(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest fills digest and sets length to the digest's size, which is 16 bytes for MD5.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        // High nibble first, then the low one, so the byte 0xA7 gives "A7".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

} // namespace ocr_testing

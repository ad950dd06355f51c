// A stand-in for the helper programs whose behaviour the environment variable KALPORA_TEST_HELPER
// picks:
//   exit:N       exit with code N
//   crash        die from SIGSEGV
//   flood        write 32 MiB to standard output and error, then exit 0
//   args:FILE    write each argument on a line of FILE, then exit 0
//   gate:DIR     announce "start <argv[1]> <pid> <releases>" on the fifo DIR/events, where
//                <releases> is the number in the file DIR/released (0 when absent), then wait for a
//                line on the fifo DIR/<argv[1]> and exit with the number it holds (a hang when none
//                comes)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

int flood() {
    static char block[64 * 1024];
    std::memset(block, 'x', sizeof block);
    for (int i = 0; i < 256; ++i) {
        const int fd = 1 + i % 2;
        if (::write(fd, block, sizeof block) < 0)
            return 2;
    }
    return 0;
}

int record_args(const std::string& file, int argc, char** argv) {
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (out == nullptr)
        return 2;
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return 0;
}

int gate(const std::string& dir, const char* tag) {
    // Open our own gate first (read-write, so the open never blocks): a release written after the
    // announcement can then never be lost.
    const int gate_fd = ::open((dir + "/" + tag).c_str(), O_RDWR);
    const int events = ::open((dir + "/events").c_str(), O_WRONLY);
    if (gate_fd < 0 || events < 0)
        return 2;
    int releases = 0;
    if (std::FILE* released = std::fopen((dir + "/released").c_str(), "r")) {
        if (std::fscanf(released, "%d", &releases) != 1)
            releases = 0;
        std::fclose(released);
    }
    const std::string line = "start " + std::string(tag) + " " + std::to_string(::getpid()) + " " +
                             std::to_string(releases) + "\n";
    if (::write(events, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return 2;
    std::string code;
    char c = 0;
    while (::read(gate_fd, &c, 1) == 1 && c != '\n')
        code += c;
    return std::atoi(code.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const char* mode_env = std::getenv("KALPORA_TEST_HELPER");
    const std::string mode = mode_env != nullptr ? mode_env : "exit:0";
    const auto colon = mode.find(':');
    const std::string kind = mode.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : mode.substr(colon + 1);
    if (kind == "exit")
        return std::atoi(value.c_str());
    if (kind == "crash") {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
        return 1;
    }
    if (kind == "flood")
        return flood();
    if (kind == "args")
        return record_args(value, argc, argv);
    if (kind == "gate" && argc > 1)
        return gate(value, argv[1]);
    return 99;
}

// A tiny program for the logging tests: its log root is its own folder + "log/", so a test copies
// it into a temporary folder and runs it there.
//   log_probe CHANNEL TEXT...   logs each TEXT as one record on CHANNEL ("trace", "error", "debug")
//   log_probe numbers           logs on "trace" how integers and doubles are formatted after set-up
#include <sstream>
#include <string>

#include "foundation/log.h"

namespace {

void log_on(const std::string& channel, const char* text) {
    if (channel == "trace") {
        log_trace("%s", text);
    } else if (channel == "error") {
        log_error("%s", text);
    } else if (channel == "debug") {
        log_debug("%s", text);
    }
}

} // namespace

int main(int argc, char** argv) {
    init_logging();
    if (argc < 2) {
        return 2;
    }
    const std::string channel = argv[1];
    if (channel == "numbers") {
        std::ostringstream stream;
        stream << 1234567 << ' ' << 2.5;
        log_trace("%s %s", std::to_string(1234567).c_str(), stream.str().c_str());
    }
    for (int i = 2; i < argc; ++i) {
        log_on(channel, argv[i]);
    }
    return 0;
}

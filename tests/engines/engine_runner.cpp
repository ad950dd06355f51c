#include "engine_runner.h"

#include "platform/child_process.h"
#include "platform/encoding.h"

namespace engines_test {

int run_engine(const std::string& executable, const std::vector<std::string>& arguments) {
    // The tests speak UTF-8 paths; the child-process layer takes the program's GBK texts.
    std::vector<std::string> gbk;
    for (const auto& argument : arguments)
        gbk.push_back(platform::utf8_to_gbk(argument));
    const auto exit =
        platform::child_process::start(platform::utf8_to_gbk(executable), gbk)->wait();
    return exit.signalled ? 128 + exit.code : exit.code;
}

} // namespace engines_test

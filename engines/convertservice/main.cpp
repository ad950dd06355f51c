// convertservice.exe: the conversion service of the workbench (see service_options.h).

#include <string>
#include <vector>

#include "convertservice/service.h"
#include "convertservice/worker_main.h"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        std::string error;
        const auto options = convertservice::parse_options(args, error);
        if (!options)
            return 2;
        if (!options->worker_socket.empty())
            return convertservice::run_worker(options->worker_socket, options->parent);
        return convertservice::run_service(*options);
    } catch (...) {
        return 1;
    }
}

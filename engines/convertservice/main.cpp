// convertservice.exe: the conversion service of the workbench (see service_options.h).

#include <cstdlib>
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
        // A worker that ran the office must not run static destructors: the office's threads
        // outlive main and tear down badly.
        if (!options->worker_socket.empty())
            std::_Exit(convertservice::run_worker(options->worker_socket, options->parent));
        return convertservice::run_service(*options);
    } catch (...) {
        return 1;
    }
}

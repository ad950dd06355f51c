#include "recognition/program_start.h"

#include <cstdlib>
#include <unistd.h>

namespace recognition {

std::optional<Engine> engine_from_environment() {
    const char* name = std::getenv("KALPORA_OCR_ENGINE");
    if (name == nullptr || *name == '\0')
        return Engine::automatic;
    return parse_engine(name);
}

void limit_openmp_threads(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT") != nullptr)
        return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execv("/proc/self/exe", argv);
}

} // namespace recognition

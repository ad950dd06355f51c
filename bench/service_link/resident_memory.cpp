#include "resident_memory.h"

#include <cstdio>
#include <cstring>

namespace bench {

long resident_kib() noexcept {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            if (std::sscanf(line + 6, "%ld", &kib) != 1) {
                kib = -1;
            }
            break;
        }
    }
    std::fclose(status);
    return kib;
}

} // namespace bench

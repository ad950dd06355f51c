#include "platform/parent_death.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

bool end_with_parent(int expected_parent_pid) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    if (::getppid() != expected_parent_pid)
        ::_exit(1); // the parent ended before the request was in place
    return true;
}

} // namespace platform

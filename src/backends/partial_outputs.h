#pragma once
// What a helper that was killed may have left: the temporary files its writers stream into
// ("<name>.part<pid>" and "<name>.part<pid>.<n>") beside the outputs its arguments name. A
// cancelled job must leave the user's folders as they were.

#include <string>
#include <sys/types.h>
#include <vector>

namespace backends {

// Removes the temporary files of process `pid` from the folders of the absolute paths among the
// helper's (GBK) arguments, and from those arguments that are folders. Never throws.
void remove_partial_outputs(const std::vector<std::string>& arguments, pid_t pid);

} // namespace backends

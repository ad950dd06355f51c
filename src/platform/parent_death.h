#pragma once
// A helper process that must not outlive the process that started it (the conversion service's
// workers): the kernel kills it when the starting thread's process ends.

namespace platform {

// Asks for SIGKILL when the parent ends; ends the calling process at once when the parent is
// already gone (the request would come too late). False when the system refused.
bool end_with_parent(int expected_parent_pid);

} // namespace platform

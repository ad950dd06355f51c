#pragma once
// Runs a helper program the way the workbench does (argument vector, no shell) and waits for it.

#include <string>
#include <vector>

namespace engines_test {

// The helper's exit code; 128 + the signal's number when a signal ended it.
int run_engine(const std::string& executable, const std::vector<std::string>& arguments);

} // namespace engines_test

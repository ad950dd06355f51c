#pragma once
// Finding, ending and starting processes. Only the calling user's own processes are considered.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// The base name of a process's executable: /proc/<pid>/exe, or argv[0] of /proc/<pid>/cmdline when
// the link cannot be read. Empty when the process is gone.
std::string process_executable_name(pid_t pid);

// Processes of the calling user whose executable base name equals `name` byte for byte.
std::vector<pid_t> find_processes(std::string_view name);

// Sends SIGKILL to each process that find_processes(name) returns; the count of processes
// signalled.
int kill_processes(std::string_view name);

// Starts a program with an argument vector (UTF-8, argv[0] is the program, looked up in PATH when
// it has no slash), no shell, standard streams on /dev/null, in its own session so that it has no
// terminal; the child is reaped in the background. `working_dir` empty keeps the current folder.
// False when the program could not be started.
bool spawn_detached(const std::vector<std::string>& argv, const std::string& working_dir = {});

// Runs a program as spawn_detached does and waits for it: its exit status, or -1 when it could not
// be started or died from a signal.
int run_and_wait(const std::vector<std::string>& argv);

} // namespace platform

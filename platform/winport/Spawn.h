#pragma once
// Stands in for CreateProcessW and WinExec: a program started from an argument vector
// (argv[0] the program's path, each argument passed as it stands, nothing quoted or
// split), detached from this process (platform::SpawnDetached). And IsDebuggerPresent:
// whether a tracer is attached (TracerPid of /proc/self/status). Safe from any thread.
#include <string>
#include <sys/types.h>
#include <vector>

namespace winport {

// The child's pid, or 0 with *reason saying why it did not start.
pid_t Spawn(const std::vector<std::string>& argv, std::string* reason);
bool IsDebuggerPresent();

}  // namespace winport

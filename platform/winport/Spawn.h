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
// The same start for a child this process ends and collects itself (EndChild,
// CollectChildIfEnded): no waiter thread takes it, so its pid stays its own until then.
// 0 with *error (an errno) when it did not start.
pid_t SpawnCollected(const std::vector<std::string>& argv, int* error);
// Asks the child to end (SIGTERM), gives it up to graceMs of real time, then kills it
// (SIGKILL); it is collected either way.
void EndChild(pid_t pid, int graceMs);
// Collects the child when it has ended; true once it has (or it is not a child).
bool CollectChildIfEnded(pid_t pid);
// The same from a signal handler: a null-terminated vector prepared beforehand, vfork
// and execve, no allocation and no lock. The child is not collected: the caller waits
// for it or is about to end. 0 when it could not start, the program's execve included.
pid_t SpawnFromSignal(const char* const argv[]);
bool IsDebuggerPresent();

}  // namespace winport

#pragma once
// Starting a program that outlives its starter: a session of its own, standard streams
// on /dev/null and no other file descriptors, default signal actions with none blocked,
// no arguments but its path (unless given), this process's environment.
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// The child's pid, or 0 with *reason saying why it could not start. A waiter thread
// collects the child when it ends, so a long-running starter leaves no zombie.
pid_t SpawnDetached(const std::string& executable, std::string* reason);
// The same with arguments after the path, each passed as it stands.
pid_t SpawnDetached(const std::string& executable, const std::vector<std::string>& arguments, std::string* reason);
// The same start, but no waiter thread: the caller collects the child (waitpid), so its
// pid cannot be handed to another process before the caller is done with it. 0 with
// *error (an errno) when it could not start.
pid_t SpawnDetachedUncollected(const std::string& executable, const std::vector<std::string>& arguments, int* error);
// A waiter thread that collects the child pid when it ends, so that it leaves no zombie.
void CollectWhenEnded(pid_t pid);

}  // namespace platform

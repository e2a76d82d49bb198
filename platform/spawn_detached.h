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

}  // namespace platform

#pragma once
// A live file panel: zenity started with the given arguments, its chosen path read on a
// thread of its own and handed to the main loop.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Called on the main loop with the child's pid, whether a path was chosen, and the path
// without its line end.
using ZenityAnswered = std::function<void(pid_t pid, bool chosen, const std::string& path)>;

// The child's pid, or 0 when zenity could not start (answered is then never called).
pid_t AskZenity(const std::vector<std::string>& arguments, ZenityAnswered answered);

}  // namespace platform

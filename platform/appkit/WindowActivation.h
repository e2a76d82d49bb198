#pragma once
// Bringing another program's windows forward on the X display ($DISPLAY): its managed
// top-level windows are those of the window manager's client list whose _NET_WM_PID is
// the program's pid; each gets an EWMH _NET_ACTIVE_WINDOW request, the last one listed
// last, so that it ends up active.
#include <string>
#include <sys/types.h>

namespace platform {

// The number of windows asked to become active; 0 (with *reason) when there is no
// display, no window manager's client list, or no window of that pid.
int ActivateWindowsOfProcess(pid_t pid, std::string* reason);

}  // namespace platform

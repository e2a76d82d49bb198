#pragma once
// Opening a web address in the user's browser: xdg-open (xdg-utils), found on PATH and
// started detached with the address as its one argument, never through a shell. Which
// addresses are fit to open is the caller's decision.
#include <string>

namespace platform {

// False with *reason when xdg-open is not found or cannot start.
bool OpenUrl(const std::string& url, std::string* reason);

}  // namespace platform

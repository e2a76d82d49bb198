#pragma once
// Opening a folder in the user's file manager: xdg-open, found on PATH by posix_spawnp,
// with the folder's absolute path as its one argument and as its working folder, never
// through a shell. The caller does not wait; a waiter thread collects the child.
#include <string>

namespace platform {

// The absolute form of a folder (relative ones against the current folder), without
// reading the file system; empty for an empty path.
std::string AbsoluteFolder(const std::string& folder);
// False with *reason when the folder is empty or xdg-open cannot start.
bool OpenFolder(const std::string& folder, std::string* reason);

}  // namespace platform

#pragma once
// The Windows client's folder functions over wide, native paths (backslashes count as
// slashes). Safe from any thread.
namespace WBASELIB {

// Creates the folder and its missing parents (mode 0700). True when the folder exists
// afterwards; false for null and when something other than a folder is in the way.
bool CreateDirectoryRecursive(const wchar_t* path);
// Removes a folder tree. Links are removed as links, never followed; entries whose
// names begin with "." are hidden and stay, as do sockets, pipes and devices, and so
// does every folder that still holds one. True when the folder itself was removed;
// null or empty gives true at once.
bool RemoveDirectoryRecursive(const wchar_t* path);

}  // namespace WBASELIB

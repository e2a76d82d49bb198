#pragma once
// Folder creation and removal, and the user's Documents folder. Paths of any length.
// Safe from any thread.
namespace WBASELIB {

// Creates the folder and its missing parents with mode 0700; backslashes count as
// slashes. True when the folder exists afterwards (false for null, or when a
// non-folder is in the way).
bool CreateDirectoryRecursive(const char* path);
// Removes the folder and everything in it, never following links. Null or empty
// gives true without action; otherwise true when the folder itself was removed
// (a link or a file in its place is left alone and gives false).
bool RemoveDirectoryRecursive(const char* path);
// "<home>/Documents/" as UTF-8. The text belongs to the calling thread and stays
// valid until that thread calls again.
const char* GetDocumentsPath();

}  // namespace WBASELIB

#pragma once
// Stands in for the protection Windows gives a program folder: a library is loaded only
// from a place no other account can write. A path is trusted when it is absolute, names
// a regular file, and that file and every folder above its real location belong to root
// or to this process's user and are writable by nobody else (a sticky folder such as
// /tmp may be writable by all, since others cannot replace what they do not own).
// Safe from any thread.
#include <string>

namespace winport {

// The resolved path of a trusted library file; empty when the path is not trusted.
std::string TrustedLibraryPath(const std::string& path);

}  // namespace winport

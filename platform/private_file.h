#pragma once
// Opening a file the program writes for itself (logs): mode 0600 whatever mode an
// earlier run left, and never through a symbolic link or onto anything but a regular
// file, so a link planted at the name cannot redirect the writes.
#include <cstdio>
#include <string>

namespace platform {

// Null on failure, with errno set. `append` keeps what the file holds; otherwise it is
// emptied.
FILE* OpenPrivateFile(const std::string& path, bool append);

// Creates a new private file (0600) for writing; null with errno EEXIST when something is
// at the name already, so two writers never share a file.
FILE* CreatePrivateFile(const std::string& path);

// This process's id, for names two processes must not share.
unsigned long CurrentProcessId();

// Opens an existing regular file for reading only; null (errno set) for anything else,
// a FIFO or a device included, without blocking on it.
FILE* OpenRegularFileForReading(const std::string& path);

}  // namespace platform

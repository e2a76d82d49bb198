#pragma once
// Opening a file that holds the user's own data (recordings, dumps) for writing: it is
// created or emptied with mode 0600, also when it existed with a wider mode before.
#include <cstdio>
#include <string>

namespace platform {

// "wb" stream of path with mode 0600; null when it cannot be opened.
FILE* OpenPrivateFileForWrite(const std::string& path);

}  // namespace platform

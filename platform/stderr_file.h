#pragma once
// Sending the process's standard error to a log file. The folder is made (mode 0700)
// and the file opened for appending, created 0600, close-on-exec, never through a
// symbolic link; descriptor 2 is replaced only once that open succeeded, so a failure
// leaves standard error as it was.
#include <string>

namespace platform {

// False (errno set) when the folder or the file cannot be made; descriptor 2 unchanged.
bool RedirectStandardError(const std::string& path);

}  // namespace platform

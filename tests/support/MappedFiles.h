#pragma once
// What a running process has mapped: read from /proc/PID/maps, for tests that check which
// libraries a program loads (and when).
#include <string>
#include <vector>

namespace testsupport {

// The mapped files of process pid whose path holds one of `names`, one a line, each once;
// "" when none (or the process is gone).
std::string MappedFilesNamed(int pid, const std::vector<std::string>& names);

}  // namespace testsupport

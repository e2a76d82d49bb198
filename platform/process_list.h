#pragma once
// The processes of this user, from /proc: those whose real uid is this process's.
// A process that ends while it is read, or whose executable cannot be read, is left out.
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct OwnProcess {
  pid_t pid = 0;
  std::string executable;  // the path /proc/<pid>/exe points at
};

// In ascending pid order.
std::vector<OwnProcess> ListOwnProcesses();

}  // namespace platform

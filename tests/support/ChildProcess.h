#pragma once
// A program run by a test in its own process group, its output going to a file. The
// destructor ends it (SIGTERM, then SIGKILL) and reaps it; nothing outlives the test.
#include <string>
#include <vector>

#include "tests/support/TempDir.h"  // ReadFile

namespace testsupport {

class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::string& outputPath);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  // Waits up to timeoutMs for the program to end; its exit code, or -1.
  int Wait(int timeoutMs);
  // Sends a signal to the program's process group (SIGSTOP freezes it as a hung peer);
  // false when it is not running.
  bool Signal(int sig);

 private:
  int m_pid = -1;
};

// Polls the file until it holds `text` or timeoutMs pass.
bool WaitForFileText(const std::string& path, const std::string& text, int timeoutMs);

}  // namespace testsupport

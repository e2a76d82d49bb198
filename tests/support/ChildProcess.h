#pragma once
// A program run by a test, in its own process group so that it and every child it
// forks end together. It dies with the test (PR_SET_PDEATHSIG) and the destructor ends
// it (SIGTERM to the group, then SIGKILL) and reaps it: nothing outlives the test.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"  // ReadFile

namespace testsupport {

struct ChildOptions {
  // Standard output and error are appended here; empty sends them to /dev/null.
  std::string outputPath;
  // Standard input and output become pipes the test writes (in()) and reads (out()).
  bool pipes = false;
  // Standard input alone becomes a pipe the test writes (in()); output goes to outputPath.
  bool inputPipe = false;
};

class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options);
  ChildProcess(const std::vector<std::string>& argv, const std::string& outputPath)
      : ChildProcess(argv, ChildOptions{outputPath, false}) {}
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  int pid() const { return m_pid; }
  int in() const { return m_in; }
  int out() const { return m_out; }
  // Waits up to timeoutMs for the program to end; its exit code (128 + signal when
  // killed), or -1 while it still runs. Once ended, answers the same code at once.
  int Wait(int timeoutMs);
  // Sends a signal to the program's process group (SIGSTOP freezes it as a hung peer);
  // false when it is not running.
  bool Signal(int sig);
  bool Exited() const { return m_status >= 0; }

 private:
  int m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  int m_status = -1;
};

// Polls the file until it holds `text` or timeoutMs pass.
bool WaitForFileText(const std::string& path, const std::string& text, int timeoutMs);

// The first line a child writes on fd (without its newline), "" when none ends within
// timeoutMs or fd closes first.
std::string ReadLineWithin(int fd, int timeoutMs);

// Waits for a test server's "listening PORT" line: the port it bound, 0 if none came.
// Servers started with port 0 pick their own, so no other process can take it first.
uint16_t WaitForListeningPort(const std::string& path, int timeoutMs);

// Waits up to timeoutMs until the child listens on the loopback TCP port; false as soon
// as it ends first (another process took the port between FreePort and its bind).
bool WaitForChildListening(ChildProcess& child, uint16_t port, int timeoutMs);

// Starts argvFor(port) on a free loopback port and waits until it listens there, on a
// new port when the program ends first (another process took the port before its
// bind). The running child and its port in *port; nullptr when none listened within
// timeoutMs.
std::unique_ptr<ChildProcess> StartListeningChild(
    const std::function<std::vector<std::string>(uint16_t port)>& argvFor, const std::string& outputPath,
    uint16_t* port, int timeoutMs);

}  // namespace testsupport

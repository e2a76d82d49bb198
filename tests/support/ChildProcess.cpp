#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (argv.empty()) return;
  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  if (options.pipes && (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)) return;
  if (options.inputPipe && pipe2(toChild, O_CLOEXEC) != 0) return;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    const int null = open("/dev/null", O_RDWR);
    const int output =
        options.outputPath.empty() ? null : open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(toChild[0] >= 0 ? toChild[0] : null, 0);
    dup2(options.pipes ? fromChild[1] : (output >= 0 ? output : null), 1);
    dup2(output >= 0 ? output : null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (m_pid > 0) setpgid(m_pid, m_pid);
  if (toChild[0] >= 0) {
    close(toChild[0]);
    m_in = toChild[1];
  }
  if (fromChild[0] >= 0) {
    close(fromChild[1]);
    m_out = fromChild[0];
  }
}

bool ChildProcess::Signal(int sig) { return m_pid > 0 && !Exited() && kill(-m_pid, sig) == 0; }

ChildProcess::~ChildProcess() {
  if (m_in >= 0) close(m_in);
  if (m_out >= 0) close(m_out);
  if (m_pid <= 0) return;
  // A stopped program would not see the SIGTERM.
  kill(-m_pid, SIGCONT);
  kill(-m_pid, SIGTERM);
  if (Wait(2000) < 0) {
    kill(-m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  kill(-m_pid, SIGKILL);  // children the leader left behind
}

int ChildProcess::Wait(int timeoutMs) {
  if (m_pid <= 0) return -1;
  if (m_status >= 0) return m_status;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return m_status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return -1;
}

bool WaitForFileText(const std::string& path, const std::string& text, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

std::string ReadLineWithin(int fd, int timeoutMs) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return text;
    text += c;
  }
  return {};
}

uint16_t WaitForListeningPort(const std::string& path, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    const std::string text = ReadFile(path);
    const size_t at = text.find("listening ");
    const size_t end = at == std::string::npos ? at : text.find('\n', at);
    if (end != std::string::npos) {
      const long port = std::strtol(text.c_str() + at + 10, nullptr, 10);
      return port > 0 && port <= 65535 ? uint16_t(port) : 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

bool WaitForChildListening(ChildProcess& child, uint16_t port, int timeoutMs) {
  constexpr int kStepMs = 20;
  for (int waited = 0;; waited += kStepMs) {
    if (WaitForTcpListener(port, 0)) return true;
    if (!child.Started() || child.Wait(0) >= 0 || waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
  }
}

std::unique_ptr<ChildProcess> StartListeningChild(
    const std::function<std::vector<std::string>(uint16_t port)>& argvFor, const std::string& outputPath,
    uint16_t* port, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t candidate = FreePort();
    auto child = std::make_unique<ChildProcess>(argvFor(candidate), outputPath);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (WaitForChildListening(*child, candidate, int(std::max<int64_t>(left.count(), 0)))) {
      *port = candidate;
      return child;
    }
    if (!child->Exited() && child->Wait(0) < 0) return nullptr;  // still starting at the deadline
  }
  return nullptr;
}

}  // namespace testsupport

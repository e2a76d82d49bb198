#include "platform/winport/Spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/spawn_detached.h"

extern char** environ;

namespace winport {

pid_t Spawn(const std::vector<std::string>& argv, std::string* reason) {
  if (argv.empty() || argv.front().empty()) {
    if (reason) *reason = "no program";
    return 0;
  }
  return platform::SpawnDetached(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()), reason);
}

pid_t SpawnCollected(const std::vector<std::string>& argv, int* error) {
  if (argv.empty() || argv.front().empty()) {
    *error = ENOENT;
    return 0;
  }
  return platform::SpawnDetachedUncollected(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()),
                                            error);
}

namespace {

// Waits up to timeoutMs for the child to end and collects it; true once collected.
bool CollectWithin(pid_t pid, int timeoutMs) {
  if (CollectChildIfEnded(pid)) return true;
  // The pid is ours until collected, so its descriptor names this child and no other.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd ended{fd, POLLIN, 0};
    while (poll(&ended, 1, timeoutMs) < 0 && errno == EINTR) {
    }
    close(fd);
  }
  return CollectChildIfEnded(pid);
}

}  // namespace

void EndChild(pid_t pid, int graceMs) {
  if (pid <= 0 || CollectChildIfEnded(pid)) return;
  kill(pid, SIGTERM);
  if (CollectWithin(pid, graceMs)) return;
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool CollectChildIfEnded(pid_t pid) {
  if (pid <= 0) return true;
  int status = 0;
  pid_t got = 0;
  while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  return got != 0;
}

pid_t SpawnFromSignal(const char* const argv[]) {
  if (!argv || !argv[0] || !argv[0][0]) return 0;
  // The child shares this process's memory until execve: a handler of ours run in it
  // would change the parent's state, so no signal is taken until the child resets them.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  // Written by the child (which shares this frame) when execve fails.
  volatile int execFailed = 0;
  const pid_t pid = vfork();
  if (pid == 0) {
    // The same start as SpawnDetached's: own session, standard streams on /dev/null, no
    // other descriptors, default signal actions, none blocked.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    syscall(SYS_close_range, 3U, ~0U, 0U);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], const_cast<char* const*>(argv), environ);
    execFailed = 1;
    _exit(127);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid > 0 && execFailed) {
    // A program that is not there is not reported as started.
    waitpid(pid, nullptr, 0);
    return 0;
  }
  return pid > 0 ? pid : 0;
}

bool IsDebuggerPresent() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
  return false;
}

}  // namespace winport

/*
 * Collects a child's output through a poll and read loop, then reaps the child. Both stages share
 * one deadline, so slow output leaves less time for the exit. A timeout while reading skips the
 * grace wait, and a child still running is killed at once.
 */
#include "platform/winport/CommandOutput.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/spawn_with_output.h"

namespace winport {

bool RunForOutput(const std::vector<std::string>& argv, int timeoutMs, size_t maxBytes, std::string* out) {
  out->clear();
  int readEnd = -1;
  const pid_t pid = platform::SpawnWithOutput(argv, &readEnd);
  if (pid == 0) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  char chunk[512];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{readEnd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = ready == 0;
      break;
    }
    const ssize_t n = read(readEnd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of output
    out->append(chunk, static_cast<size_t>(n));
    // With maxBytes 1000, two full reads give 1024 bytes, cut to 1000; reaching the limit is not
    // itself a failure.
    if (out->size() >= maxBytes) {
      out->resize(maxBytes);
      break;
    }
  }
  // Closed before the wait, so a child still writing gets SIGPIPE or a write error instead of
  // blocking on a full pipe.
  close(readEnd);
  int status = 0;
  pid_t done = waitpid(pid, &status, WNOHANG);
  if (done == 0) {
    // Output ended (or was enough); give the program the rest of its time to exit.
    while (done == 0 && std::chrono::steady_clock::now() < until) {
      usleep(1000);
      done = waitpid(pid, &status, WNOHANG);
    }
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
  }
  return !timedOut && done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace winport

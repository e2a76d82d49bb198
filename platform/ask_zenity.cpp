/*
 * Runs zenity as a child and turns its output into one answer on the main loop. A detached thread
 * blocks on the pipe, so the caller returns at once, and ZenityPick compares pids to ignore
 * answers it no longer wants.
 */
#include "platform/ask_zenity.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/main_loop.h"
#include "platform/spawn_with_output.h"

namespace platform {

pid_t AskZenity(const std::vector<std::string>& arguments, ZenityAnswered answered) {
  std::vector<std::string> argv{"zenity"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int readEnd = -1;
  const pid_t pid = SpawnWithOutput(argv, &readEnd);
  if (pid == 0) return 0;
  std::thread([answered = std::move(answered), pid, readEnd] {
    std::string answer;
    char buffer[512];
    for (;;) {
      const ssize_t got = read(readEnd, buffer, sizeof buffer);
      if (got > 0) answer.append(buffer, static_cast<size_t>(got));
      else if (got < 0 && errno == EINTR) continue;
      else break;
    }
    close(readEnd);
    int status = 0;
    // Reaps the child so that it does not stay a zombie; a signal only restarts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    // A cancelled dialog exits nonzero and a killed child has not exited normally, so both count
    // as nothing chosen.
    const bool chosen = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty();
    ProcessMainLoop().Post([answered, pid, chosen, answer] { answered(pid, chosen, answer); });
  }).detach();
  return pid;
}

bool ZenityPick::start(const std::vector<std::string>& arguments, std::shared_ptr<const void> owner, Answered answered) {
  stop();
  const pid_t pid = AskZenity(arguments, [this, owner = std::move(owner), answered = std::move(answered)](
                                             pid_t child, bool chosen, const std::string& path) {
    if (m_pid != child) return;
    m_pid = 0;
    answered(chosen, path);
  });
  // Set before the answer can run: that is posted to the main loop, which this call occupies.
  m_pid = pid;
  return pid != 0;
}

void ZenityPick::stop() {
  if (m_pid > 0) kill(m_pid, SIGTERM);
  m_pid = 0;
}

}  // namespace platform

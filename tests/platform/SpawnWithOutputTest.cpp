// A child whose standard output is read through a pipe: what it finds on its standard
// streams, output beyond what a pipe holds, a program that is not there, and a pipe no
// later child holds open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/spawn_with_output.h"

namespace {

struct Ended {
  std::string output;
  bool endOfFile = false;
  int status = -1;
};

// Reads the child's output to its end (for at most five seconds), then collects it.
Ended ReadToEnd(pid_t pid, int readEnd) {
  Ended ended;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  char chunk[4096];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{readEnd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(readEnd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended.endOfFile = n == 0;
      break;
    }
    ended.output.append(chunk, static_cast<size_t>(n));
  }
  close(readEnd);
  if (!ended.endOfFile) kill(pid, SIGKILL);
  while (waitpid(pid, &ended.status, 0) < 0 && errno == EINTR) {
  }
  return ended;
}

// This process's standard input on an open pipe while it lives, so that a child given
// it instead of /dev/null shows.
class StdinOnAPipe {
 public:
  StdinOnAPipe() {
    if (pipe2(m_pipe, O_CLOEXEC) != 0) return;
    m_saved = dup(0);
    dup2(m_pipe[0], 0);
  }
  ~StdinOnAPipe() {
    if (m_saved < 0) return;
    dup2(m_saved, 0);
    close(m_saved);
    close(m_pipe[0]);
    close(m_pipe[1]);
  }

 private:
  int m_pipe[2] = {-1, -1};
  int m_saved = -1;
};

std::string PipeName(int fd) {
  struct stat info {};
  fstat(fd, &info);
  return "pipe:[" + std::to_string(info.st_ino) + "]";
}

TEST(SpawnWithOutput, TheChildWritesIntoThePipeAloneAndReadsNothing) {
  struct Row {
    const char* what;
    std::vector<std::string> argv;
    std::string expected;
  } const rows[] = {
      {"standard input is /dev/null", {"readlink", "/proc/self/fd/0"}, "/dev/null\n"},
      {"standard error is /dev/null", {"readlink", "/proc/self/fd/2"}, "/dev/null\n"},
      {"what goes to standard error is not read", {"sh", "-c", "echo lost >&2; echo kept"}, "kept\n"},
      {"each argument as it stands, no shell", {"echo", "$(true); *", " two  spaces "}, "$(true); *  two  spaces \n"},
      {"more than a pipe holds", {"head", "-c", "300000", "/dev/zero"}, std::string(300000, '\0')},
  };
  StdinOnAPipe stdinElsewhere;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int readEnd = -1;
    const pid_t pid = platform::SpawnWithOutput(row.argv, &readEnd);
    ASSERT_GT(pid, 0);
    const Ended ended = ReadToEnd(pid, readEnd);
    EXPECT_TRUE(ended.endOfFile);
    EXPECT_TRUE(ended.output == row.expected) << ended.output.size() << " bytes: " << ended.output.substr(0, 80);
    EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0);
  }
}

TEST(SpawnWithOutput, AProgramNotThereStartsNothingAndLeavesNoDescriptor) {
  const std::vector<std::string> missing[] = {{"corva-no-such-program"}, {"/nonexistent/program", "--flag"}, {}};
  for (const auto& argv : missing) {
    SCOPED_TRACE(argv.empty() ? "no program" : argv[0]);
    const int probe = dup(0);  // the lowest free descriptor, which a leak would take
    close(probe);
    int readEnd = -1;
    int error = 0;
    EXPECT_EQ(platform::SpawnWithOutput(argv, &readEnd, &error), 0);
    EXPECT_EQ(error, argv.empty() ? EINVAL : ENOENT);
    EXPECT_EQ(readEnd, -1);
    const int after = dup(0);
    EXPECT_EQ(after, probe) << "a descriptor is left open";
    close(after);
  }
}

TEST(SpawnWithOutput, ALaterChildDoesNotHoldAnEarlierPipe) {
  int firstEnd = -1;
  const pid_t first = platform::SpawnWithOutput({"sleep", "5"}, &firstEnd);
  ASSERT_GT(first, 0);
  const std::string firstPipe = PipeName(firstEnd);
  int secondEnd = -1;
  const pid_t second = platform::SpawnWithOutput(
      {"sh", "-c", "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done"}, &secondEnd);
  ASSERT_GT(second, 0);
  const Ended listing = ReadToEnd(second, secondEnd);
  EXPECT_TRUE(listing.endOfFile);
  EXPECT_EQ(listing.output.find(firstPipe), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("pipe:["), std::string::npos) << "its own output is listed";
  kill(first, SIGKILL);
  const Ended killed = ReadToEnd(first, firstEnd);
  EXPECT_TRUE(killed.endOfFile) << "the killed child's pipe ends: nothing else writes to it";
}

}  // namespace

// SIGPIPE is ignored for the whole process: a thread that was already running when the
// entry changed the disposition gets EPIPE from a write to a closed pipe, and the
// process lives on (a mask set on the main thread alone would let it die).
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include "platform/broken_pipe.h"

namespace {

TEST(BrokenPipe, AThreadStartedBeforeTheEntryGetsEpipeInsteadOfDying) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<bool> go{false};
    int result = 2;
    std::thread writer([&] {
      while (!go.load()) std::this_thread::yield();
      int fds[2];
      if (pipe(fds) != 0) return;
      close(fds[0]);
      result = write(fds[1], "x", 1) < 0 && errno == EPIPE ? 0 : 1;
    });
    if (!platform::IgnoreBrokenPipe()) _exit(3);
    go = true;
    writer.join();
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

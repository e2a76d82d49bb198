// Standard error sent to the day's log file: 0600, appended, and descriptor 2 left as it
// was when the file cannot be opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/stderr_file.h"
#include "tests/support/TempDir.h"

namespace {

// Keeps the test's own standard error and puts it back.
class SavedStderr {
 public:
  SavedStderr() : m_fd(dup(STDERR_FILENO)) {}
  // Runs on an early return from a failed ASSERT too. The flush comes before dup2 so that text
  // still in the stream goes to the file it was written for.
  ~SavedStderr() {
    std::fflush(stderr);
    dup2(m_fd, STDERR_FILENO);
    close(m_fd);
  }

 private:
  int m_fd;
};

// Returns 0 when fstat fails; the caller rules that value out first, so two failures can't pass as
// an unchanged descriptor.
ino_t InodeOf(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 ? info.st_ino : 0;
}

TEST(StderrFile, MakesTheDayFolderAndAppendsToA0600File) {
  testsupport::TempDir dir;
  const std::string folder = dir.path() + "/log/2026-01-02";
  const std::string path = folder + "/LocalLog-2026-01-02-03-04-05.log";
  std::ofstream(dir.path() + "/ignored");  // the folder exists, the day folder does not
  {
    SavedStderr saved;
    ASSERT_TRUE(platform::RedirectStandardError(path));
    std::fprintf(stderr, "first line\n");
    // The second call names the same file: opening it with truncation would lose "first line" and
    // fail the content check.
    ASSERT_TRUE(platform::RedirectStandardError(path));
    std::fprintf(stderr, "second line\n");
    std::fflush(stderr);
    EXPECT_EQ(fcntl(STDERR_FILENO, F_GETFD) & FD_CLOEXEC, 0) << "children still inherit standard error";
  }
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(testsupport::ReadFile(path), "first line\nsecond line\n");
}

TEST(StderrFile, AFailedOpenLeavesDescriptorTwoAsItWas) {
  testsupport::TempDir dir;
  const std::string blocker = dir.path() + "/log";
  std::ofstream(blocker) << "a file where the folder should be";
  const std::string link = dir.path() + "/link.log";
  ASSERT_EQ(symlink((dir.path() + "/elsewhere").c_str(), link.c_str()), 0);
  SavedStderr saved;
  const ino_t before = InodeOf(STDERR_FILENO);
  ASSERT_NE(before, 0u);
  // Two ways to fail: the first path needs a folder below a regular file, and the second is a
  // symbolic link to a missing target, which an open that followed links could create.
  for (const std::string& path : {blocker + "/2026-01-02/LocalLog.log", link}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(platform::RedirectStandardError(path));
    // The same inode as before means descriptor 2 still refers to the file it had before the call.
    EXPECT_EQ(InodeOf(STDERR_FILENO), before);
  }
}

}  // namespace

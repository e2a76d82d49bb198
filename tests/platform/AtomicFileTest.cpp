// Whole-file replacement: a write that fails leaves the old file as it was, and the new
// file is private to the user whatever the process's umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "tests/support/TempDir.h"

namespace {

size_t EntriesIn(const std::string& folder) {
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++entries;
  }
  return entries;
}

TEST(AtomicFile, AWriteThatFailsHalfwayLeavesTheOldFileWhole) {
  testsupport::TempDir dir;
  const std::string path = dir / "settings.xml";
  testsupport::WriteFile(path, "old content");
  std::string reason;
  EXPECT_FALSE(platform::WriteFileAtomic(
      path,
      [](FILE* file) {
        std::fputs("half of the new", file);
        return false;
      },
      &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(testsupport::ReadFile(path), "old content");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);  // no temporary file left behind
}

TEST(AtomicFile, TheNewFileIsPrivateWhateverTheUmask) {
  testsupport::TempDir dir;
  const std::string path = dir / "settings.xml";
  const mode_t saved = umask(0);
  std::string reason;
  const bool written = platform::WriteFileAtomic(
      path, [](FILE* file) { return std::fputs("new", file) >= 0; }, &reason);
  umask(saved);
  ASSERT_TRUE(written) << reason;
  EXPECT_EQ(testsupport::ReadFile(path), "new");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

}  // namespace

// Files the program writes for itself: private whatever mode they had, and a link or
// a FIFO planted at the name is refused instead of followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/private_file.h"
#include "tests/support/TempDir.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  // If stat fails, info stays zeroed and the result is 0, which matches none of the modes expected
  // below.
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(PrivateFile, TruncatesOrAppendsAndLeavesTheFileOwnerOnly) {
  testsupport::TempDir dir;
  const std::string path = dir / "AEC.log";
  for (const bool append : {false, true}) {
    testsupport::WriteFile(path, "earlier run\n");
    // The file starts out readable by others, so 0600 afterwards shows that opening tightens an
    // existing file too and does not rely on the mode given at creation.
    chmod(path.c_str(), 0644);
    FILE* file = platform::OpenPrivateFile(path, append);
    ASSERT_NE(file, nullptr) << append;
    std::fputs("now\n", file);
    std::fclose(file);
    EXPECT_EQ(testsupport::ReadFile(path), append ? "earlier run\nnow\n" : "now\n");
    EXPECT_EQ(ModeOf(path), 0600u);
  }
  const std::string fresh = dir / "new.log";
  FILE* file = platform::OpenPrivateFile(fresh, false);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(ModeOf(fresh), 0600u);
}

TEST(PrivateFile, ALinkAFifoOrAFolderAtTheNameIsRefused) {
  testsupport::TempDir dir;
  const std::string target = dir / "victim";
  testsupport::WriteFile(target, "keep me");
  chmod(target.c_str(), 0644);
  const std::string link = dir / "link.log";
  std::filesystem::create_symlink(target, link);
  const std::string fifo = dir / "fifo.log";
  // Nobody reads this FIFO, so a plain blocking open for writing would hang here; the refusal has
  // to come without waiting for a reader.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir / "folder.log";
  std::filesystem::create_directory(folder);
  for (const std::string& path : {link, fifo, folder}) {
    for (const bool append : {false, true}) {
      FILE* file = platform::OpenPrivateFile(path, append);
      EXPECT_EQ(file, nullptr) << path;
      if (file) std::fclose(file);
    }
  }
  // Had the link been followed, truncation would have emptied the target or tightening would have
  // turned its 0644 into 0600. Checking both shows the refusal came before either change.
  EXPECT_EQ(testsupport::ReadFile(target), "keep me");
  EXPECT_EQ(ModeOf(target), 0644u);
}

}  // namespace

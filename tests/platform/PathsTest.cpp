/*
 * Checks the paths the platform layer reports by steering them through environment variables, and
 * the folders it creates by inspecting them inside a temporary directory. The variables belong to
 * the whole process, so the tests clear or restore them before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/paths.h"
#include "tests/support/TempDir.h"

namespace {

TEST(Paths, HomeOverrideMovesEveryFolder) {
  testsupport::TempDir dir;
  setenv("CORVALINK_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(platform::DocumentsDir(), dir.path() + "/Documents/");
  // Searching backwards from position 0 can match only at the start, so 0 means the log root
  // begins with the temporary folder.
  EXPECT_EQ(platform::LogRoot().rfind(dir.path(), 0), 0u);
  unsetenv("CORVALINK_HOME");
}

TEST(Paths, ResolverConfigurationHasATestOverride) {
  const char* set = getenv("CORVALINK_RESOLV_CONF");
  // Copied because the text getenv points at may change or vanish once the variable is unset.
  const std::string saved = set ? set : "";
  unsetenv("CORVALINK_RESOLV_CONF");
  EXPECT_EQ(platform::ResolverConfFile(), "/etc/resolv.conf");
  setenv("CORVALINK_RESOLV_CONF", "/tmp/x.conf", 1);
  EXPECT_EQ(platform::ResolverConfFile(), "/tmp/x.conf");
  if (set) {
    setenv("CORVALINK_RESOLV_CONF", saved.c_str(), 1);
  } else {
    unsetenv("CORVALINK_RESOLV_CONF");
  }
}

TEST(Paths, EnsureDirCreatesParentsPrivately) {
  testsupport::TempDir dir;
  const std::string deep = dir / "a/b/c";
  ASSERT_TRUE(platform::EnsureDir(deep));
  EXPECT_TRUE(platform::EnsureDir(deep + "/"));  // existing is fine
  struct stat st{};
  // A parent made on the way is checked rather than the last folder, since it must be just as
  // private.
  ASSERT_EQ(stat((dir / "a/b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Paths, EnsureDirRefusesAFileInTheWay) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "f", "x");
  EXPECT_FALSE(platform::EnsureDir(dir / "f"));
}

}  // namespace

/*
 * Exercises recursive creation and removal of folders, the documents path and the null-tolerant
 * memory helpers against a real file system. Each folder test works inside its own temporary
 * directory and checks the outcome through std::filesystem, not through the functions under test.
 * The removal test builds links that lead out of the tree, to show that what they point at
 * survives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/folders.h"
#include "base/safecrt.h"
#include "tests/support/TempDir.h"

using namespace WBASELIB;
namespace fs = std::filesystem;

namespace {

// Looks at the entry itself, so a link to a folder does not count as a folder.
bool IsDir(const std::string& p) { return fs::is_directory(fs::symlink_status(p)); }

TEST(Folders, CreatesBackslashPathsPrivately) {
  testsupport::TempDir tmp;
  const std::string path = tmp.path() + "\\a\\b\\c";
  ASSERT_TRUE(CreateDirectoryRecursive(path.c_str()));
  for (const char* sub : {"/a", "/a/b", "/a/b/c"}) {
    ASSERT_TRUE(IsDir(tmp.path() + sub)) << sub;
    // Each level that was created, not just the last, must give the owner full access and everyone
    // else none.
    EXPECT_EQ(fs::status(tmp.path() + sub).permissions() & fs::perms::all, fs::perms::owner_all) << sub;
  }
  EXPECT_TRUE(CreateDirectoryRecursive(path.c_str()));  // existing is fine
  EXPECT_FALSE(CreateDirectoryRecursive(nullptr));
  EXPECT_FALSE(CreateDirectoryRecursive(""));
}

TEST(Folders, CreatesRelativeAndVeryLongPaths) {
  testsupport::TempDir tmp;
  const fs::path cwd = fs::current_path();
  fs::current_path(tmp.path());
  const bool made = CreateDirectoryRecursive("x\\y\\z");
  // The working directory belongs to the whole process, so it is put back before any check is
  // made.
  fs::current_path(cwd);
  EXPECT_TRUE(made);
  EXPECT_TRUE(IsDir(tmp / "x/y/z"));

  std::string deep = tmp.path();
  // Each round adds a slash and 30 letters, so 20 rounds add 620 characters while every single
  // name stays short enough for the file system.
  for (int i = 0; i < 20; ++i) deep += "/" + std::string(30, static_cast<char>('a' + i));
  ASSERT_GT(deep.size(), 600u);
  EXPECT_TRUE(CreateDirectoryRecursive(deep.c_str()));
  EXPECT_TRUE(IsDir(deep));
}

TEST(Folders, RefusesAFileInTheWay) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "file", "x");
  EXPECT_FALSE(CreateDirectoryRecursive((tmp / "file").c_str()));
  EXPECT_FALSE(CreateDirectoryRecursive((tmp / "file/sub").c_str()));
}

TEST(Folders, RemovesATreeWithoutFollowingLinks) {
  testsupport::TempDir tmp;
  ASSERT_TRUE(CreateDirectoryRecursive((tmp / "keep").c_str()));
  testsupport::WriteFile(tmp / "keep/precious", "x");
  ASSERT_TRUE(CreateDirectoryRecursive((tmp / "tree/a/b").c_str()));
  testsupport::WriteFile(tmp / "tree/f1", "1");
  testsupport::WriteFile(tmp / "tree/a/b/f2", "2");
  // This link sits inside the tree to be removed. Removal must delete the link and not descend
  // into keep, or the file checked further down would be lost.
  fs::create_directory_symlink(tmp / "keep", tmp / "tree/a/link");
  fs::create_directory_symlink(tmp / "keep", tmp / "toplink");

  EXPECT_FALSE(RemoveDirectoryRecursive((tmp / "toplink").c_str()));  // a link, not a folder
  // Named with a closing "/", the link would resolve to its target.
  EXPECT_FALSE(RemoveDirectoryRecursive((tmp.path() + "/toplink/").c_str()));
  EXPECT_FALSE(RemoveDirectoryRecursive((tmp.path() + "/toplink//").c_str()));
  EXPECT_TRUE(fs::is_symlink(tmp / "toplink"));
  EXPECT_TRUE(RemoveDirectoryRecursive((tmp / "tree").c_str()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "tree")));
  EXPECT_EQ(testsupport::ReadFile(tmp / "keep/precious"), "x");

  EXPECT_FALSE(RemoveDirectoryRecursive((tmp / "missing").c_str()));
  EXPECT_FALSE(RemoveDirectoryRecursive((tmp / "keep/precious").c_str()));
  EXPECT_TRUE(fs::exists(tmp / "keep/precious"));
  // Null and empty paths count as success here, while CreateDirectoryRecursive refuses both.
  EXPECT_TRUE(RemoveDirectoryRecursive(nullptr));
  EXPECT_TRUE(RemoveDirectoryRecursive(""));
  ASSERT_TRUE(CreateDirectoryRecursive((tmp / "slash").c_str()));
  // A closing slash is fine on a real folder; only the links above are refused with one.
  EXPECT_TRUE(RemoveDirectoryRecursive((tmp / "slash/").c_str()));
}

TEST(Folders, DocumentsPathIsPerThread) {
  testsupport::TempDir home;
  ASSERT_EQ(setenv("CORVALINK_HOME", home.path().c_str(), 1), 0);
  const char* mine = GetDocumentsPath();
  const std::string expected = home.path() + "/Documents/";
  EXPECT_EQ(std::string(mine), expected);
  // This pointer is only compared, never read, because the thread that obtained it has ended by
  // then.
  const char* other = nullptr;
  std::thread([&] { other = GetDocumentsPath(); }).join();
  EXPECT_NE(mine, other);
  EXPECT_EQ(std::string(mine), expected);  // untouched by the other thread's call
  unsetenv("CORVALINK_HOME");
}

TEST(SafeCrt, ToleratesNull) {
  EXPECT_EQ(SafeStrlen(nullptr), 0u);
  EXPECT_EQ(SafeStrlen("abc"), 3u);
  SafeFree(nullptr);
  char dst[4] = "xyz";
  // A null source leaves the target untouched, and the target pointer is still returned.
  EXPECT_EQ(SafeMemcpy(dst, nullptr, 3), dst);
  EXPECT_STREQ(dst, "xyz");
  EXPECT_EQ(SafeMemcpy(nullptr, "ab", 2), nullptr);
  EXPECT_EQ(SafeMemcpy(dst, "ab", 2), dst);
  // Only two bytes were copied, so the old 'z' and the closing zero remain.
  EXPECT_STREQ(dst, "abz");
  void* p = SafeMalloc(16);
  EXPECT_NE(p, nullptr);
  SafeFree(p);
}

}  // namespace

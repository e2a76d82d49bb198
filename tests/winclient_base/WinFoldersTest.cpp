// Folder creation and removal over wide paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "windows/client/base/WinFolders.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty scratch folder. The process id in its name keeps test programs running
// at the same time apart.
class WinFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::path(testing::TempDir()) / ("winfolders-" + std::to_string(getpid()));
    // An earlier process with the same id may have left its folder behind.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  void TearDown() override { fs::remove_all(m_root); }
  std::wstring W(const fs::path& p) const { return p.wstring(); }
  fs::path m_root;
};

TEST_F(WinFoldersTest, CreatesMissingParentsAndRefusesAFileInTheWay) {
  const fs::path deep = m_root / "a" / "b" / "c";
  EXPECT_TRUE(WBASELIB::CreateDirectoryRecursive(W(deep).c_str()));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(WBASELIB::CreateDirectoryRecursive(W(deep).c_str())) << "an existing folder is fine";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // next call.
  std::ofstream(m_root / "file") << "x";
  EXPECT_FALSE(WBASELIB::CreateDirectoryRecursive(W(m_root / "file").c_str()));
  // Here the file stands where a parent folder is needed.
  EXPECT_FALSE(WBASELIB::CreateDirectoryRecursive(W(m_root / "file" / "below").c_str()));
  EXPECT_FALSE(WBASELIB::CreateDirectoryRecursive(static_cast<const wchar_t*>(nullptr)));
}

TEST_F(WinFoldersTest, RemovalKeepsHiddenEntriesAndNeverFollowsLinks) {
  const fs::path target = m_root / "target";
  fs::create_directories(target);
  std::ofstream(target / "keep.txt") << "precious";
  const fs::path tree = m_root / "tree";
  fs::create_directories(tree / "sub");
  std::ofstream(tree / "sub" / "f.txt") << "x";
  fs::create_directory_symlink(target, tree / "link");

  // Subfolder, file and link all go, and the link is removed as an entry of its own.
  EXPECT_TRUE(WBASELIB::RemoveDirectoryRecursive(W(tree).c_str()));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(target / "keep.txt")) << "the link's target is intact";

  fs::create_directories(tree / ".hidden");
  std::ofstream(tree / "visible.txt") << "x";
  // A failed removal is not undone: the hidden folder keeps the tree in place and the answer
  // false, yet the visible file is already gone.
  EXPECT_FALSE(WBASELIB::RemoveDirectoryRecursive(W(tree).c_str()));
  EXPECT_TRUE(fs::is_directory(tree / ".hidden"));
  EXPECT_FALSE(fs::exists(tree / "visible.txt"));

  fs::create_directory_symlink(target, m_root / "linkroot");
  // A link given as the root is refused outright.
  EXPECT_FALSE(WBASELIB::RemoveDirectoryRecursive(W(m_root / "linkroot").c_str()));
  EXPECT_TRUE(fs::exists(target / "keep.txt"));
  // An empty path counts as nothing to remove and succeeds.
  EXPECT_TRUE(WBASELIB::RemoveDirectoryRecursive(L""));
}

}  // namespace

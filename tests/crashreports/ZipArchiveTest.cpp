// Zip archives read back with Info-ZIP's unzip: relative names, no link followed or
// stored, mode 0600, and the level and entry times the caller asks for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/zip/ZipArchive.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ShellOutput;
using testsupport::TempDir;
using testsupport::WriteFile;

// Packs a small source tree with ZipFolder and inspects the result through unzip and the file
// system. The tree has one short file and one large, repetitive file, and a file outside it serves
// as the target for links. The tests then check what is listed, what a link can reach, how level
// and time are applied, and what remains after a failure.
class ZipArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_dir / "src/log/2026-01-02");
    WriteFile(m_dir / "src/Report.xml", "<root/>");
    // Identical bytes compress extremely well, which the comparison of levels depends on.
    WriteFile(m_dir / "src/log/2026-01-02/a.log", std::string(100000, 'a'));
    // Its content must neither enter an archive nor be overwritten through a link.
    WriteFile(m_dir / "outside.txt", "secret");
  }
  TempDir m_dir;
};

TEST_F(ZipArchive, EntriesAreRelativeAndLinksAreNotFollowed) {
  symlink((m_dir / "outside.txt").c_str(), (m_dir / "src/link.txt").c_str());
  // This link points to the folder above src, so following it would walk the same tree again
  // without end.
  symlink((m_dir.path()).c_str(), (m_dir / "src/loop").c_str());
  std::string error;
  ASSERT_TRUE(platform::ZipFolder(m_dir / "src", m_dir / "out.zip", {}, &error)) << error;
  // The exact comparison also fixes the order of the entries and rules out separate entries for
  // folders.
  EXPECT_EQ(ShellOutput("unzip -Z1 '" + (m_dir / "out.zip") + "'"), "Report.xml\nlog/2026-01-02/a.log\n");
  EXPECT_NE(ShellOutput("unzip -t '" + (m_dir / "out.zip") + "'").find("No errors detected"), std::string::npos);
  EXPECT_EQ(ShellOutput("unzip -p '" + (m_dir / "out.zip") + "' log/2026-01-02/a.log"), std::string(100000, 'a'));
  struct stat info {};
  ASSERT_EQ(stat((m_dir / "out.zip").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ZipArchive, ALinkAtTheArchivePathIsReplacedNotWrittenThrough) {
  symlink((m_dir / "outside.txt").c_str(), (m_dir / "out.zip").c_str());
  std::string error;
  ASSERT_TRUE(platform::ZipFolder(m_dir / "src", m_dir / "out.zip", {}, &error)) << error;
  EXPECT_EQ(testsupport::ReadFile(m_dir / "outside.txt"), "secret");
  // symlink_status looks at the path itself and not at a link's target, so a surviving link would
  // fail here.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m_dir / "out.zip")));
}

TEST_F(ZipArchive, LevelAndEntryTimeAreTheCallers) {
  std::string error;
  // The braces carry the level and the entry time: 0 stores the data as it is, 9 compresses
  // hardest.
  ASSERT_TRUE(platform::ZipFolder(m_dir / "src", m_dir / "stored.zip", {0, 1700000000}, &error)) << error;
  ASSERT_TRUE(platform::ZipFolder(m_dir / "src", m_dir / "best.zip", {9, 1700000000}, &error)) << error;
  // The stored archive is a little over 100,000 bytes, so the compressed one has to stay near or
  // below 5,000.
  EXPECT_LT(std::filesystem::file_size(m_dir / "best.zip") * 20, std::filesystem::file_size(m_dir / "stored.zip"));
  EXPECT_NE(ShellOutput("unzip -Z -v '" + (m_dir / "stored.zip") + "'").find("none (stored)"),
            std::string::npos);
  // zipinfo -T prints each entry's time as yyyymmdd.hhmmss, in local time as zip keeps it.
  const time_t when = 1700000000;
  tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y%m%d.%H%M%S", &local);
  const std::string listing = ShellOutput("unzip -Z -T '" + (m_dir / "best.zip") + "'");
  EXPECT_NE(listing.find(std::string(stamp) + " Report.xml"), std::string::npos) << listing;
}

TEST_F(ZipArchive, FailsWithoutLeavingAPartialArchive) {
  std::string error;
  EXPECT_FALSE(platform::ZipFolder(m_dir / "missing", m_dir / "out.zip", {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(m_dir / "out.zip"));
  // Here the source is fine but the folder meant to hold the archive does not exist.
  EXPECT_FALSE(platform::ZipFolder(m_dir / "src", m_dir / "no/such/folder/out.zip", {}, &error));
}

}  // namespace

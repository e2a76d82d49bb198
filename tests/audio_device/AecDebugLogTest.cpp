#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "media_processor/audio_device/AecDebugLog.h"
#include "platform/paths.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDir.h"

namespace {

void WriteLine(AecLogFile& log, bool needsMarker, const char* format, ...) __attribute__((format(printf, 3, 4)));
void WriteLine(AecLogFile& log, bool needsMarker, const char* format, ...) {
  va_list args;
  va_start(args, format);
  log.Write(needsMarker, format, args);
  va_end(args);
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

const std::regex kStampedLine(R"(\[\d\d-\d\d \d\d:\d\d:\d\d\] - )");

TEST(AecDebugLogTest, WritesOnlyWithTheMarkerInTheStampedFormatCutAtTheLimit) {
  testsupport::TempDir dir;
  const std::string folder = dir.path() + "/";
  testsupport::WriteFile(folder + "AEC.log", "left from an earlier run\n");
  AecLogFile log(folder);
  WriteLine(log, true, "before the marker %d\n", 1);
  EXPECT_EQ(testsupport::ReadFile(folder + "AEC.log"), "left from an earlier run\n");

  testsupport::WriteFile(folder + "audio.debug", "");
  WriteLine(log, true, "limiter low:%d high:%d\n", 6000, 20000);
  std::filesystem::remove(folder + "audio.debug");  // found once, then remembered
  WriteLine(log, true, "%s\n", std::string(20000, 'x').c_str());

  const std::string text = testsupport::ReadFile(folder + "AEC.log");
  const size_t firstEnd = text.find('\n');
  ASSERT_NE(firstEnd, std::string::npos);
  const std::string first = text.substr(0, firstEnd + 1);
  EXPECT_TRUE(std::regex_match(first, std::regex(R"(\[\d\d-\d\d \d\d:\d\d:\d\d\] - limiter low:6000 high:20000\n)")))
      << first;
  const std::string second = text.substr(firstEnd + 1);
  std::smatch stamp;
  ASSERT_TRUE(std::regex_search(second, stamp, kStampedLine));
  EXPECT_EQ(stamp.position(0), 0);
  EXPECT_EQ(second.substr(stamp.length(0)), std::string(AecLogFile::kMaxLineChars, 'x'));
  EXPECT_EQ(AecLogFile::kMaxLineChars, 10239);
  EXPECT_EQ(std::filesystem::status(folder + "AEC.log").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(AecDebugLogTest, AecLogWritesWithoutTheMarker) {
  testsupport::TempDir dir;
  AecLogFile log(dir.path() + "/");
  WriteLine(log, false, "always %s\n", "there");
  const std::string text = testsupport::ReadFile(dir / "AEC.log");
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\[\d\d-\d\d \d\d:\d\d:\d\d\] - always there\n)"))) << text;
}

// The switch lives in the client's data folder: a marker in the working folder's
// Documents neither turns the log on, nor does its absence there turn it off.
TEST(AecDebugLogTest, TheMarkerIsLookedForInTheDataFolderNotTheWorkingFolder) {
  testsupport::TempDir home;
  testsupport::TempDir elsewhere;
  testsupport::TempDir blank;
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  const std::string saved = std::filesystem::current_path();
  ASSERT_TRUE(platform::EnsureDir(elsewhere / "Documents"));
  testsupport::WriteFile(elsewhere / "Documents/audio.debug", "");
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  AecDebugLog("hidden %d\n", 1);
  EXPECT_FALSE(Exists(elsewhere / "Documents/AEC.log"));
  EXPECT_FALSE(Exists(platform::DataDir() + "AEC.log"));

  ASSERT_EQ(chdir(blank.path().c_str()), 0);
  ASSERT_TRUE(platform::EnsureDir(platform::DataDir()));
  testsupport::WriteFile(platform::DataDir() + "audio.debug", "");
  AecDebugLog("shown %d\n", 2);
  AecLog("always %d\n", 3);
  ASSERT_EQ(chdir(saved.c_str()), 0);
  unsetenv("CORVALINK_HOME");

  const std::string text = testsupport::ReadFile(home.path() + "/.local/share/Corvalink/AEC.log");
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_NE(text.find("] - shown 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] - always 3\n"), std::string::npos) << text;
}

}  // namespace

namespace {

// A debug line goes out from the audio queue: while the marker is absent it costs a look,
// never an allocation; a marker made later under another home is still found.
TEST(AecDebugLogTest, ADebugLineWithoutTheMarkerAllocatesNothing) {
  testsupport::TempDir first;
  testsupport::TempDir second;
  setenv("CORVALINK_HOME", first.path().c_str(), 1);
  AecLogFile log;
  WriteLine(log, true, "warm-up %d\n", 0);
  uint64_t made = 0;
  {
    testsupport::AllocationCount count;
    for (int i = 0; i < 100; ++i) WriteLine(log, true, "playout device stopped %d\n", i);
    made = count.Made();
  }
  setenv("CORVALINK_HOME", second.path().c_str(), 1);
  ASSERT_TRUE(platform::EnsureDir(platform::DataDir()));
  testsupport::WriteFile(platform::DataDir() + "audio.debug", "");
  WriteLine(log, true, "now %s\n", "shown");
  unsetenv("CORVALINK_HOME");
  EXPECT_EQ(made, 0u);
  EXPECT_FALSE(Exists(first.path() + "/.local/share/Corvalink/AEC.log"));
  EXPECT_NE(testsupport::ReadFile(second.path() + "/.local/share/Corvalink/AEC.log").find("] - now shown\n"),
            std::string::npos);
}

}  // namespace

/*
 * Checks the log writers by writing real lines and reading back what reached the disk or the
 * standard error stream. Most tests open a scratch home folder, build a LoggerParam with
 * FileParam, hand lines over through WriteLine and compare the files byte for byte. File names and
 * day folders come from the platform clock, which the tests set or move forward, so Today has to
 * be asked at the moment it should describe. The factory test shares process-wide state: it
 * expects no factory on entry and takes its own away before it ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>

#include "base/log/ConsoleLogWriter.h"
#include "base/log/FileLogWriter.h"
#include "base/log/LogPlatform.h"
#include "base/log/LogScramble.h"
#include "base/log/LogWriter.h"
#include "platform/paths.h"
#include "tests/log/LogTestUtil.h"

using namespace Corvalink;
namespace fs = std::filesystem;

namespace {

// Copies at most one byte less than szName holds, so an overlong name is cut and the last byte of
// the array is left untouched.
LoggerParam FileParam(const std::string& folder, const char* name, bool scramble = false) {
  LoggerParam p;
  p.szFolder = folder;
  strncpy(p.szName, name, sizeof(p.szName) - 1);
  p.bScramble = scramble ? 1 : 0;
  return p;
}

// Flushes after the write, so a test may read the file as soon as this returns.
void WriteLine(ILogWriter& w, const std::string& line, LogLevel level = LOG_LEVEL_INFO) {
  w.Write(line.data(), uint32_t(line.size()), level);
  w.Flush();
}

std::string HostName() {
  // The zeroed buffer and the length of 255 keep a terminating zero in the last byte even if the
  // host name fills the rest.
  char host[256] = {};
  gethostname(host, sizeof(host) - 1);
  return host;
}

// Follows the platform clock, not the system's, so the answer changes when a test advances time.
// An offset of -1 takes off 86400 seconds and names the previous day.
std::string Today(int64_t dayOffset = 0) {
  return logtest::DayName(time_t(platform::WallUs() / 1000000u) + time_t(dayOffset * 86400));
}

uint64_t NextMidnightUs() {
  const time_t now = time_t(platform::WallUs() / 1000000u);
  tm local{};
  localtime_r(&now, &local);
  // A tm counts years from 1900 and months from 0, hence the two additions; the day is raised by
  // one and the time of day is zero.
  return logtest::LocalUs(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday + 1, 0, 0, 0);
}

TEST(FileLogWriter, WritesIntoDayFolderWithPrivateModes) {
  logtest::ScopedHome home;
  const std::string root = home.dir().path() + "/logs/";
  LinuxFileLogWriter audio(FileParam(root, "audio"));
  LinuxFileLogWriter video(FileParam(root, "video"));
  // The lines of the two writers alternate, so a writer that picked up the other's file would show
  // in the contents compared below.
  WriteLine(audio, "a1\r\n");
  WriteLine(video, "v1\r\n");
  WriteLine(audio, "a2\r\n");

  const std::string day = root + "log/" + Today() + "/";
  // The file name is the logger name, the host name and a time of three two-digit groups, as in
  // audio-host-09-05-30.log.
  const std::regex name("audio-" + HostName() + R"(-\d{2}-\d{2}-\d{2}\.log)");
  ASSERT_EQ(fs::path(audio.GetFilePath()).parent_path().string() + "/", day);
  EXPECT_TRUE(std::regex_match(fs::path(audio.GetFilePath()).filename().string(), name));
  EXPECT_EQ(testsupport::ReadFile(audio.GetFilePath()), "a1\r\na2\r\n");
  EXPECT_EQ(testsupport::ReadFile(video.GetFilePath()), "v1\r\n");
  // One file per writer: the second audio line has to land in the file the first one opened.
  EXPECT_EQ(logtest::FilesUnder(root).size(), 2u);

  // Both created levels, the log folder and the day folder, must be open to their owner alone
  // (0700), and the file readable and writable by its owner (0600).
  for (const std::string& dir : {root + "log", day}) {
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all) << dir;
  }
  EXPECT_EQ(fs::status(audio.GetFilePath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FileLogWriter, EmptyFolderMeansTheUserLogRoot) {
  logtest::ScopedHome home;
  LinuxFileLogWriter w(FileParam("", "Gantrel"));
  WriteLine(w, "x\r\n");
  // A search backwards from position 0 can match just at the start, so this tests for a prefix;
  // the rest of the name, with host and time, is left open.
  EXPECT_EQ(w.GetFilePath().rfind(platform::LogRoot() + Today() + "/Gantrel-", 0), 0u) << w.GetFilePath();
}

TEST(FileLogWriter, LongRootNeedsNoFixedBuffer) {
  logtest::ScopedHome home;
  // Each round adds 30 characters, so the root ends between 600 and 629 long. No single folder
  // name comes near the 255 bytes Linux allows, so length alone is under test.
  std::string root = home.dir().path();
  while (root.size() < 600) root += "/deep-folder-name-that-goes-on";
  LinuxFileLogWriter w(FileParam(root + "/", "long"));
  WriteLine(w, "far down\r\n");
  ASSERT_FALSE(w.GetFilePath().empty());
  EXPECT_EQ(testsupport::ReadFile(w.GetFilePath()), "far down\r\n");
}

TEST(FileLogWriter, RotatesAfterTheSizeLimit) {
  logtest::ScopedHome home;
  const std::string root = home.dir().path() + "/";
  LinuxFileLogWriter w(FileParam(root, "rot"));
  w.SetRotateBytes(20);
  const std::string line(10, 'a');
  WriteLine(w, line);
  WriteLine(w, line);  // 20 bytes: the limit is reached
  // Taken before the third write: the full file is still the current one here, because the switch
  // shows up with the next line and not with the one that reaches the limit.
  const std::string first = w.GetFilePath();
  platform::AdvanceClockForTest(1000000);  // the next file's name carries a new second
  WriteLine(w, "b\r\n");
  const std::string second = w.GetFilePath();
  ASSERT_NE(first, second);
  // Both ten-byte lines are whole in the old file, and the third went entirely to the new one.
  EXPECT_EQ(testsupport::ReadFile(first), line + line);
  EXPECT_EQ(testsupport::ReadFile(second), "b\r\n");

  // Below the limit nothing moves, whatever the clock does.
  platform::AdvanceClockForTest(5000000);
  // Three bytes are in the file and three more make six, well under 20, so the five seconds that
  // passed must not open another file.
  WriteLine(w, "c\r\n");
  EXPECT_EQ(w.GetFilePath(), second);
  EXPECT_EQ(testsupport::ReadFile(second), "b\r\nc\r\n");
}

// Two writers of one name opening in the same second (two instances started together)
// each get a file of their own: no line of one lands in the other's.
TEST(FileLogWriter, TwoWritersOfOneNameInOneSecondNeverShareAFile) {
  logtest::ScopedHome home;
  const std::string root = home.dir().path() + "/";
  LinuxFileLogWriter first(FileParam(root, "Corvalink"));
  LinuxFileLogWriter second(FileParam(root, "Corvalink"));
  LinuxFileLogWriter third(FileParam(root, "Corvalink"));
  // The order of these writes matters for the name check at the end: the first writer has the
  // plain name and the second has to step aside.
  WriteLine(first, "one\r\n");
  WriteLine(second, "two\r\n");
  WriteLine(third, "three\r\n");
  ASSERT_FALSE(first.GetFilePath().empty());
  EXPECT_NE(first.GetFilePath(), second.GetFilePath());
  EXPECT_NE(second.GetFilePath(), third.GetFilePath());
  EXPECT_EQ(testsupport::ReadFile(first.GetFilePath()), "one\r\n");
  EXPECT_EQ(testsupport::ReadFile(second.GetFilePath()), "two\r\n");
  EXPECT_EQ(testsupport::ReadFile(third.GetFilePath()), "three\r\n");
  // Taking off the four characters of ".log" leaves the stem. With process id 77, x-10-00-00.log
  // is followed by x-10-00-00-77.log.
  const std::string stem = first.GetFilePath().substr(0, first.GetFilePath().size() - 4);
  EXPECT_EQ(second.GetFilePath(), stem + "-" + std::to_string(getpid()) + ".log");
}

TEST(FileLogWriter, DefaultLimitIsTenMebibytes) {
  // 10 * 1024 * 1024 bytes.
  EXPECT_EQ(CPFileLogWriter::kDefaultRotateBytes, 10485760u);
}

TEST(FileLogWriter, RotatesAtMidnightIntoTheNewDayFolder) {
  logtest::ScopedHome home;
  const std::string root = home.dir().path() + "/";
  // The clock is set before the writer exists, so whatever time it takes for its first file lies
  // on the old day.
  logtest::SetWallUs(NextMidnightUs() - 500000);  // 23:59:59.5
  LinuxFileLogWriter w(FileParam(root, "day"));
  WriteLine(w, "late\r\n");
  const std::string before = w.GetFilePath();
  // Has to be read before the clock moves; afterwards Today names the new day.
  const std::string dayBefore = Today();
  platform::AdvanceClockForTest(1000000);  // 00:00:00.5 the next day
  WriteLine(w, "early\r\n");
  const std::string after = w.GetFilePath();
  ASSERT_NE(before, after);
  EXPECT_NE(before.find("/log/" + dayBefore + "/day-"), std::string::npos) << before;
  EXPECT_NE(after.find("/log/" + Today() + "/day-"), std::string::npos) << after;
  EXPECT_NE(Today(), dayBefore);
  // The clock stands at half a second past midnight, and the name drops the fraction.
  EXPECT_NE(after.find("-00-00-00.log"), std::string::npos) << after;
  EXPECT_EQ(testsupport::ReadFile(before), "late\r\n");
  EXPECT_EQ(testsupport::ReadFile(after), "early\r\n");
}

TEST(FileLogWriter, ScrambledFileDecodesToTheLines) {
  logtest::ScopedHome home;
  const std::string root = home.dir().path() + "/";
  // The second line carries a two-byte UTF-8 letter, so bytes above 127 have to survive the round
  // trip as well.
  const std::string lines = " 10:00:00.000001 I 1 a.cpp 1] secret-free text\r\n 10:00:00.000002 E 1 a.cpp 2] \xc3\xa9\r\n";
  {
    // The inner block ends the writer's life before the file is read. The text is cut just after
    // its first line feed, giving one write per log line.
    LinuxFileLogWriter w(FileParam(root, "masked", true));
    WriteLine(w, lines.substr(0, lines.find('\n') + 1));
    WriteLine(w, lines.substr(lines.find('\n') + 1));
  }
  const std::vector<std::string> files = logtest::FilesUnder(root);
  ASSERT_EQ(files.size(), 1u);
  const std::string raw = testsupport::ReadFile(files[0]);
  // Scrambling keeps the length: each byte of text takes one byte in the file.
  ASSERT_EQ(raw.size(), lines.size());
  EXPECT_EQ(raw.find("secret"), std::string::npos);
  EXPECT_EQ(DecodeScrambledLog(raw), lines);

  const std::string out = home.dir().path() + "/clear.txt";
  // The command-line decoder is checked in both its forms, writing to a named file and printing to
  // standard output.
  ASSERT_EQ(testsupport::Shell(std::string(LOGDECODE_PATH) + " -o " + out + " " + files[0]), 0);
  EXPECT_EQ(testsupport::ReadFile(out), lines);
  EXPECT_EQ(testsupport::ShellOutput(std::string(LOGDECODE_PATH) + " " + files[0]), lines);
}

TEST(FileLogWriter, UnwritableFolderWritesNothing) {
  logtest::ScopedHome home;
  // A plain file stands where the folder would go. Creating anything beneath it fails even for
  // root, which a folder without write permission would not guarantee.
  testsupport::WriteFile(home.dir() / "blocker", "a file, not a folder");
  LinuxFileLogWriter w(FileParam(home.dir() / "blocker/", "x"));
  WriteLine(w, "lost\r\n");
  // The second write shows that a failed open leaves the writer usable: the line is dropped
  // without a crash.
  WriteLine(w, "lost\r\n");
  EXPECT_FALSE(w.IsFileOpen());
  EXPECT_EQ(testsupport::ReadFile(home.dir() / "blocker"), "a file, not a folder");
}

// Captures what is written to the standard error stream while it lives.
class StderrCapture {
 public:
  // Text already buffered is flushed first so that it goes to the old stream. Descriptor 2 is then
  // pointed at the file, and a duplicate of the old one is kept for Stop.
  explicit StderrCapture(const std::string& path) : m_path(path) {
    fflush(stderr);
    m_saved = dup(2);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    // Descriptor 2 now refers to the same open file, so this one is no longer needed.
    close(fd);
  }
  // Puts the old stream back and returns the captured text. The restoring is done here and not on
  // destruction, so call it exactly once per object.
  std::string Stop() {
    // Buffered text must be flushed while descriptor 2 still leads to the file, or it would come
    // out on the restored stream.
    fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
    return testsupport::ReadFile(m_path);
  }

 private:
  std::string m_path;
  int m_saved;
};

// Warnings are wrapped in the terminal code for yellow and errors and fatal lines in red. The
// reset follows the line break, since the writer wraps the text as it was handed over.
TEST(ConsoleLogWriter, ColoursWarningsAndErrorsOnly) {
  testsupport::TempDir dir;
  struct Case {
    LogLevel level;
    std::string expected;
  };
  for (const Case& c : {Case{LOG_LEVEL_INFO, "line\r\n"}, Case{LOG_LEVEL_TRACE, "line\r\n"},
                        Case{LOG_LEVEL_WARNING, "\x1b[0;33mline\r\n\x1b[m"},
                        Case{LOG_LEVEL_ERROR, "\x1b[0;31mline\r\n\x1b[m"},
                        Case{LOG_LEVEL_FATAL, "\x1b[0;31mline\r\n\x1b[m"}}) {
    // Each round opens the same path again and truncates it, so nothing of the previous level is
    // left in the comparison.
    StderrCapture capture(dir / "stderr.txt");
    LinuxConsoleLogWriter w;
    WriteLine(w, "line\r\n", c.level);
    EXPECT_EQ(capture.Stop(), c.expected) << c.level;
  }
  EXPECT_STREQ(LinuxConsoleLogWriter::GetColorCode(2), "2");
  // A number without a colour gives an empty text, not a null pointer.
  EXPECT_STREQ(LinuxConsoleLogWriter::GetColorCode(9), "");
}

TEST(LogWriterFactory, MakesEachBuiltInWriterWhileInstalled) {
  // Fails if an earlier test left a factory installed, because the instance is shared by the whole
  // process.
  ASSERT_EQ(LogWriterFactory::GetInstance(), nullptr);
  InstallLinuxLogWriterFactory();
  LogWriterFactory* factory = LogWriterFactory::GetInstance();
  ASSERT_NE(factory, nullptr);
  ASSERT_NE(GetLogPlatformTable(), nullptr);
  // The folder does not exist and nothing is written: making a writer is checked here by its type,
  // not by its output.
  const LoggerParam param = FileParam("/nonexistent/", "f");
  std::unique_ptr<ILogWriter> file(factory->CreateWriter(LOG_WRITER_FILE, &param));
  std::unique_ptr<ILogWriter> console(factory->CreateWriter(LOG_WRITER_CONSOLE, &param));
  std::unique_ptr<ILogWriter> debug(factory->CreateWriter(LOG_WRITER_DEBUG, &param));
  EXPECT_NE(dynamic_cast<LinuxFileLogWriter*>(file.get()), nullptr);
  EXPECT_NE(dynamic_cast<LinuxConsoleLogWriter*>(console.get()), nullptr);
  EXPECT_NE(dynamic_cast<LinuxDebugLogWriter*>(debug.get()), nullptr);
  // Values that stand for no single built-in writer give null.
  EXPECT_EQ(factory->CreateWriter(3, &param), nullptr);
  EXPECT_EQ(factory->CreateWriter(8, &param), nullptr);
  // Releasing withdraws the factory and the platform table together. The three writers are still
  // alive at this point and are destroyed later, at the end of the test.
  ReleaseLinuxLogWriterFactory();
  EXPECT_EQ(LogWriterFactory::GetInstance(), nullptr);
  EXPECT_EQ(GetLogPlatformTable(), nullptr);
}

TEST(LogPlatform, FoldersAndNames) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "day/inner");
  testsupport::WriteFile(dir / "day/inner/f.log", "x");
  testsupport::WriteFile(dir / "file", "x");
  // The link leads to a folder and still must not be listed; neither must the plain file beside
  // it.
  fs::create_symlink(dir / "day", dir / "link");
  // The stale entry shows that the call replaces the list instead of adding to it.
  std::vector<std::string> names{"stale"};
  logplatform::GetSubFolders((dir.path() + "/").c_str(), names);
  EXPECT_EQ(names, std::vector<std::string>{"day"});
  // The folder still holds a subfolder with a file, so the removal has to be recursive.
  logplatform::RemoveFolder((dir / "day").c_str());
  EXPECT_FALSE(fs::exists(dir / "day"));
  // An empty path has to be accepted without harm; the test simply goes on after it.
  logplatform::RemoveFolder("");
  EXPECT_STREQ(logplatform::GetBaseName("/a/b/c.cpp"), "c.cpp");
  EXPECT_STREQ(logplatform::GetBaseName("c.cpp"), "c.cpp");
  const std::string exe = logplatform::GetExecutableFolder();
  // Callers may append a file name directly, as the next check does with the test program's own
  // name.
  EXPECT_EQ(exe.back(), '/');
  EXPECT_TRUE(fs::exists(exe + "log_tests"));
}

}  // namespace

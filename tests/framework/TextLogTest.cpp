/*
 * Exercises the text loggers made by WLogAllocator and reads back what they leave on disk or on
 * the screen: file names, time lines, prefixes, cuts, new files and the removal of old day
 * folders. The fixture gives each test its own home and work folder and holds one reference to an
 * allocator, while each test releases the loggers it creates. File names and time lines come from
 * a clock shared by the whole process, so tests that compare them exactly freeze it first, and
 * TearDown resets it. LogCleanup builds on the same fixture, ages entries through shell commands,
 * and checks a direct clean-up pass as well as the background thread.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/framework/wlogallocator.h"
#include "platform/clock.h"
#include "tests/framework/FrameLogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Widens byte by byte, so it is for ASCII text; the tests with other characters use wide literals.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Stops the clocks at the start of a local second: a slow machine must not add a time
// line or a day folder that the test does not expect.
void SetLocalTime(int year, int month, int day, int hour, int minute, int second) {
  // tm counts years from 1900 and months from 0: 7 March 2019 becomes 119, 2 and 7.
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // Lets mktime work out whether daylight saving time applies on that date.
  parts.tm_isdst = -1;
  const int64_t target = int64_t{mktime(&parts)} * 1000000;
  // Freezing comes first, so that the clock cannot move between reading it and shifting it. The
  // shift is negative for a date in the past, hence the signed types.
  platform::FreezeClockForTest();
  platform::AdvanceClockForTest(target - static_cast<int64_t>(platform::WallUs()));
}

// Every regular file under root, relative to it, sorted.
std::vector<std::string> FilesUnder(const std::string& root) {
  std::vector<std::string> files;
  std::error_code ec;
  // The error code form does not throw: a missing root gives an empty list, and an error on the
  // way ends the walk with the files found so far.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class TextLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the allocator exists, so that it cannot pick up the real home folder at any
    // point.
    setenv("CORVALINK_HOME", home.path().c_str(), 1);
    allocator = new WLogAllocator(nullptr, nullptr);
    // The fixture's own reference, given back in TearDown. Loggers are kept by the allocator, so
    // it has to outlive every use of them in a test.
    allocator->NonDelegatingAddRef();
    allocator->SetLogFolder(Wide(work.path()).c_str());
  }
  void TearDown() override {
    // The allocator goes first, while the test's clock and home folder are still in place.
    allocator->NonDelegatingRelease();
    platform::ResetClockForTest();
    unsetenv("CORVALINK_HOME");
  }
  // Hands the caller one reference to release. A function with a return value cannot use ASSERT,
  // so a failure is recorded and the pointer, possibly null, is returned all the same.
  IWLog* Create(const wchar_t* name, int level, uint32_t mask) {
    IWLog* log = nullptr;
    EXPECT_EQ(allocator->CreateLog(name, level, mask, &log), S_OK);
    return log;
  }
  std::string LogRoot() const { return work / "log"; }

  testsupport::TempDir home;
  testsupport::TempDir work;
  WLogAllocator* allocator = nullptr;
};

TEST_F(TextLog, WritesADatedFileUnderTheWorkFolder) {
  SetLocalTime(2019, 3, 7, 9, 5, 31);
  IWLog* log = Create(L"Network", 2, WLOG_OUTPUT_FILE);
  EXPECT_EQ(log->Printf("hello %d\n", 5), S_OK);
  // The logger was made with level 2: levels 1 and 2 are written, while 3 is refused with E_FAIL
  // and must leave no text in the file.
  EXPECT_EQ(log->LevelPrintf(3, "filtered\n"), E_FAIL);
  EXPECT_EQ(log->LevelPrintf(2, "two"), S_OK);  // no line feed: the next prefix follows
  EXPECT_EQ(log->LevelPrintf(1, "one\n"), S_OK);
  EXPECT_EQ(log->PrintfW(L"%ls=%d\n", L"wide", 3), S_OK);
  EXPECT_EQ(log->LevelPrintfW(5, L"filtered too"), E_FAIL);

  ASSERT_EQ(FilesUnder(LogRoot()), std::vector<std::string>{"2019-03-07/Network-09-05-31.log"});
  // The time line comes once, ahead of the first message. Each call adds its own prefix whether or
  // not the previous text ended its line, and "\n" is stored as "\r\n".
  EXPECT_EQ(testsupport::ReadFile(LogRoot() + "/2019-03-07/Network-09-05-31.log"),
            "Thu Mar  7 09:05:31 2019\r\n"
            "Network  :  hello 5\r\n"
            "Network  :  twoNetwork  :  one\r\n"
            "Network  :  wide=3\r\n");
  for (const std::string& folder : {LogRoot(), LogRoot() + "/2019-03-07"}) {
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // Both the log root and the day folder are open to their owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  log->Release();
}

TEST_F(TextLog, WideTextKeepsEveryCharacterAndEndsItsLine) {
  SetLocalTime(2019, 3, 7, 9, 5, 31);
  // Captured to show that text which cannot be converted causes no complaint on the error output.
  testing::internal::CaptureStderr();
  IWLog* log = Create(L"Caf\u00e9 \u4f1a", 2, WLOG_OUTPUT_FILE);
  EXPECT_EQ(log->PrintfW(L"joined room %ls\n", L"Caf\u00e9 \u4f1a\u8bae"), S_OK);
  EXPECT_EQ(log->LevelPrintfW(2, L"\U0001F600 %d \u00fc\n", 7), S_OK);
  EXPECT_EQ(log->Printf("next\n"), S_OK);
  const std::string errors = testing::internal::GetCapturedStderr();

  // Characters without an ASCII form are written as "?", in the name too.
  ASSERT_EQ(FilesUnder(LogRoot()), std::vector<std::string>{"2019-03-07/Caf? ?-09-05-31.log"});
  EXPECT_EQ(testsupport::ReadFile(LogRoot() + "/2019-03-07/Caf? ?-09-05-31.log"),
            "Thu Mar  7 09:05:31 2019\r\n"
            "Caf? ?  :  joined room Caf? ??\r\n"
            "Caf? ?  :  ? 7 ?\r\n"
            "Caf? ?  :  next\r\n");
  EXPECT_EQ(errors, "");
  log->Release();
}

TEST_F(TextLog, ChecksFormatsAndCutsLongMessages) {
  // A new second between the two long messages would put a time line between them.
  platform::FreezeClockForTest();
  IWLog* log = Create(L"cut", 5, WLOG_OUTPUT_FILE);
  // The V functions take a va_list, which can only be had inside a variadic function, so these two
  // lambdas wrap them.
  auto vprintf = [&](const char* format, ...) {
    va_list args;
    va_start(args, format);
    const HRESULT hr = log->VPrintf(format, args);
    va_end(args);
    return hr;
  };
  auto levelVPrintfW = [&](const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const HRESULT hr = log->LevelVPrintfW(1, format, args);
    va_end(args);
    return hr;
  };
  const char* noFormat = nullptr;
  const wchar_t* noWideFormat = nullptr;
  // A null format is refused with E_POINTER by the narrow and the wide functions alike.
  EXPECT_EQ(vprintf(noFormat), E_POINTER);
  EXPECT_EQ(levelVPrintfW(noWideFormat), E_POINTER);
  EXPECT_EQ(log->PrintfW(noWideFormat), E_POINTER);

  const std::string longText(5000, 'n');
  EXPECT_EQ(vprintf("%s\n", longText.c_str()), S_OK);
  const std::wstring longWide(5000, L'w');
  EXPECT_EQ(levelVPrintfW(L"%ls\n", longWide.c_str()), S_OK);
  const std::vector<std::string> files = FilesUnder(LogRoot());
  ASSERT_EQ(files.size(), 1u);
  const std::string content = testsupport::ReadFile(LogRoot() + "/" + files[0]);
  // Of the 5001 characters, 4093 are kept. The line feed at the end is cut off with the rest, so
  // the next prefix follows directly on the last "n".
  EXPECT_NE(content.find("cut  :  " + std::string(4093, 'n') + "cut  :  "), std::string::npos);
  EXPECT_NE(content.find("cut  :  " + std::string(4093, 'w')), std::string::npos);
  // Together with the check for 4093 this fixes the exact length of the cut.
  EXPECT_EQ(content.find(std::string(4094, 'n')), std::string::npos);
  log->Release();
}

TEST_F(TextLog, OneLoggerPerNameThatOutlivesItsReferences) {
  SetLocalTime(2021, 6, 1, 12, 0, 0);
  IWLog* first = Create(L"Conf", 2, WLOG_OUTPUT_FILE);
  IWLog* second = Create(L"Conf", 5, WLOG_OUTPUT_STDOUT);
  EXPECT_EQ(first, second);
  // The first creation decides: the level 5 and the screen output asked for by the second call are
  // ignored.
  EXPECT_EQ(second->GetLevel(), 2);
  EXPECT_EQ(second->GetOutput(), uint32_t{WLOG_OUTPUT_FILE});
  EXPECT_STREQ(second->GetName(), L"Conf");
  first->Printf("before\n");
  EXPECT_EQ(second->Release(), 1u);
  // The count reaches 0, yet the logger lives on in the allocator. That is why the next Create can
  // return the same pointer.
  EXPECT_EQ(first->Release(), 0u);

  IWLog* again = Create(L"Conf", 1, 0);
  EXPECT_EQ(again, first);
  // The output mask 0 of the latest Create has no effect either; the line still goes to the file
  // opened at the start.
  again->Printf("after\n");
  EXPECT_EQ(FilesUnder(LogRoot()).size(), 1u);
  const std::string content = testsupport::ReadFile(LogRoot() + "/2021-06-01/Conf-12-00-00.log");
  EXPECT_NE(content.find("Conf  :  before\r\nConf  :  after\r\n"), std::string::npos) << content;

  // A null out pointer: E_POINTER, but the logger is made and kept.
  EXPECT_EQ(allocator->CreateLogEx(L"Kept", 3, 0, true, nullptr), E_POINTER);
  IWLog* kept = Create(L"Kept", 1, WLOG_OUTPUT_FILE);
  // Level 3 instead of 1 proves that this is the logger made by the call that returned E_POINTER.
  EXPECT_EQ(kept->GetLevel(), 3);
  // The refused call must leave the pointer as it was, since it is released just below.
  EXPECT_EQ(allocator->CreateLog(nullptr, 1, 0, &kept), E_POINTER);
  kept->Release();
  again->Release();
}

TEST_F(TextLog, OneTimeLinePerSecondAndANewDayFolderAfterMidnight) {
  SetLocalTime(2019, 3, 7, 23, 59, 59);
  IWLog* log = Create(L"Day", 2, WLOG_OUTPUT_FILE);
  log->Printf("a\n");
  log->Printf("b\n");
  // Two seconds after 23:59:59 is 00:00:01 of the next day, which calls for a new time line, a new
  // folder and a new file.
  platform::AdvanceClockForTest(2000000);
  log->Printf("c\n");
  // A file is named after the moment it is opened, not after the start of the day.
  EXPECT_EQ(FilesUnder(LogRoot()), (std::vector<std::string>{"2019-03-07/Day-23-59-59.log", "2019-03-08/Day-00-00-01.log"}));
  EXPECT_EQ(testsupport::ReadFile(LogRoot() + "/2019-03-07/Day-23-59-59.log"),
            "Thu Mar  7 23:59:59 2019\r\nDay  :  a\r\nDay  :  b\r\n");
  EXPECT_EQ(testsupport::ReadFile(LogRoot() + "/2019-03-08/Day-00-00-01.log"), "Fri Mar  8 00:00:01 2019\r\nDay  :  c\r\n");
  log->Release();
}

TEST_F(TextLog, StartsANewFileAfterTenMebibytes) {
  SetLocalTime(2020, 1, 2, 3, 4, 5);
  IWLog* log = Create(L"Big", 2, WLOG_OUTPUT_FILE);
  const std::string line(4000, 'x');
  // Stop right after the limit is passed: a further line within the same second would
  // reopen the same file name and count from 0 again.
  const uint32_t timeLine = 26, prefix = 8;
  // The count mirrors what the logger writes: 24 characters of time plus "\r\n" make 26, and "Big
  // :  " makes 8. At 4008 bytes a line, a limit of 10 MiB is passed after 2617 lines. The 4000
  // characters stay below the length at which messages are cut, so the sum holds.
  for (uint32_t written = timeLine; written < WLogger::kFileSizeLimit; written += prefix + 4000)
    log->Printf("%s", line.c_str());
  // Moves on to another second, so that the new file gets a name of its own.
  platform::AdvanceClockForTest(5000000);
  log->Printf("after\n");
  const std::vector<std::string> files = FilesUnder(LogRoot());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "2020-01-02/Big-03-04-05.log");
  const auto firstSize = fs::file_size(LogRoot() + "/" + files[0]);
  // The limit may be overrun by the line that reaches it, so the size is checked against a range.
  EXPECT_GE(firstSize, WLogger::kFileSizeLimit);
  EXPECT_LT(firstSize, WLogger::kFileSizeLimit + 8192);
  EXPECT_NE(testsupport::ReadFile(LogRoot() + "/" + files[1]).find("Big  :  after\r\n"), std::string::npos);
  log->Release();
}

TEST_F(TextLog, OutputFlagsOpenAndCloseTheFile) {
  SetLocalTime(2022, 5, 5, 10, 0, 0);
  IWLog* log = Create(L"Out", 2, WLOG_OUTPUT_FILE);
  log->Printf("file\n");
  EXPECT_EQ(log->SetOutput(WLOG_OUTPUT_STDOUT), S_OK);
  // GetOutput still answers the mask given at creation, although lines now go to the screen.
  EXPECT_EQ(log->GetOutput(), uint32_t{WLOG_OUTPUT_FILE});
  testing::internal::CaptureStdout();
  log->Printf("screen %s\n", "only");
  const std::string screen = testing::internal::GetCapturedStdout();
  EXPECT_EQ(screen, "Out  :  screen only\r\n");
  EXPECT_EQ(log->SetOutput(WLOG_OUTPUT_FILE), S_OK);  // the same second: appended to the same file
  log->Printf("file again\n");
  ASSERT_EQ(FilesUnder(LogRoot()).size(), 1u);
  // The line meant for the screen is absent, and reopening the file within the same second adds no
  // second time line.
  EXPECT_EQ(testsupport::ReadFile(LogRoot() + "/2022-05-05/Out-10-00-00.log"),
            "Thu May  5 10:00:00 2022\r\nOut  :  file\r\nOut  :  file again\r\n");
  log->Release();
}

TEST_F(TextLog, AFileThatCannotBeOpenedIsReportedAndLeavesOtherOutputs) {
  // Has to exist before Create, because the failure to open the file is reported while the logger
  // is being made.
  frametest::FrameLogCapture capture;
  // With a plain file of that name in the way, the log folder cannot be created.
  testsupport::WriteFile(work / "log", "a plain file where the log folder should be");
  IWLog* log = Create(L"Nowhere", 2, WLOG_OUTPUT_FILE | WLOG_OUTPUT_STDOUT);
  bool reported = false;
  for (const std::string& line : capture.Texts()) {
    // Start and end are compared separately, since the part between them depends on the running
    // clock.
    reported |= line.rfind("Failed to fopen " + work.path() + "/log/", 0) == 0 && line.find(".log.\n") != std::string::npos;
  }
  EXPECT_TRUE(reported);
  testing::internal::CaptureStdout();
  // A lost file does not make the call fail; the screen still gets the line.
  EXPECT_EQ(log->Printf("still shown\n"), S_OK);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Nowhere  :  still shown\r\n"), std::string::npos);
  log->Release();
}

TEST_F(TextLog, WorksUnderLongFolderPaths) {
  std::string deep = work.path();
  // Six names of 60 letters, each with a slash, add 366 characters. Each single name stays well
  // within the usual limit of 255; only the whole path gets long. None of these folders exists
  // yet.
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(60, static_cast<char>('a' + i));
  allocator->SetLogFolder(Wide(deep).c_str());
  IWLog* log = Create(L"Deep", 2, WLOG_OUTPUT_FILE);
  log->Printf("deep\n");
  const std::vector<std::string> files = FilesUnder(deep + "/log");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_GT((deep + "/log/" + files[0]).size(), 400u);
  EXPECT_NE(testsupport::ReadFile(deep + "/log/" + files[0]).find("Deep  :  deep\r\n"), std::string::npos);
  log->Release();
}

TEST_F(TextLog, WithoutAWorkFolderWritesUnderDocuments) {
  // The fixture's allocator already has a work folder, so this case needs one that was never given
  // any.
  WLogAllocator* plain = new WLogAllocator(nullptr, nullptr);
  plain->NonDelegatingAddRef();
  IWLog* log = nullptr;
  ASSERT_EQ(plain->CreateLog(L"Docs", 2, WLOG_OUTPUT_FILE, &log), S_OK);
  log->Printf("x\n");
  EXPECT_EQ(FilesUnder(home / "Documents/log").size(), 1u);
  log->Release();
  plain->NonDelegatingRelease();
}

TEST_F(TextLog, LinesOfSeveralThreadsDoNotInterleave) {
  IWLog* log = Create(L"T", 2, WLOG_OUTPUT_FILE);
  constexpr int kThreads = 4, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Every thread repeats a letter of its own, so a line mixed from two threads would hold more
      // than one letter.
      for (int i = 0; i < kLines; ++i) log->Printf("%d-%d-%s\n", t, i, std::string(100, static_cast<char>('a' + t)).c_str());
    });
  }
  for (auto& th : threads) th.join();
  std::string content;
  // The clock runs freely here, so the lines may be spread over more than one file, for example
  // around midnight.
  for (const std::string& file : FilesUnder(LogRoot())) content += testsupport::ReadFile(LogRoot() + "/" + file);
  // The back-reference wants the same letter 99 more times, 100 in all; a single foreign character
  // breaks the match.
  const std::regex message("T  :  ([0-9])-[0-9]+-([a-d])\\2{99}");
  const std::regex stamp("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}");
  int messages = 0;
  size_t start = 0;
  for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = content.substr(start, end - start);
    if (std::regex_match(line, message)) {
      ++messages;
    } else {
      // Time lines may fall between messages whenever a new second begins; any other line counts
      // as damaged.
      EXPECT_TRUE(std::regex_match(line, stamp)) << line;
    }
  }
  EXPECT_EQ(messages, kThreads * kLines);
  log->Release();
}

// ------------------------------------------------------------------------- clean-up

class LogCleanup : public TextLog {
 protected:
  // Shell commands that make one entry of the log root and age it with touch -d.
  std::string EntryCommands(const std::string& name, const std::string& kind, const std::string& age) {
    // The quotes let the shell take the path as one word.
    const std::string path = "'" + LogRoot() + "/" + name + "'";
    const std::string target = "'" + work / "target" + "'";
    // The folder is aged last, because creating something inside it would set its time back to
    // now. The nested file means that removal has to work on folders with content.
    if (kind == "dir") return "mkdir -p " + path + "/sub && echo x > " + path + "/sub/f.log && touch -d '" + age + "' " + path + "\n";
    if (kind == "file") return "echo x > " + path + " && touch -d '" + age + "' " + path + "\n";
    // A link to an old folder elsewhere.
    return "mkdir -p " + target + " && ln -s " + target + " " + path + " && touch -h -d '" + age + "' " + path + " " + target + "\n";
  }
  // With "set -e" the first failing command ends the script, so a partly built set of entries is
  // noticed here.
  void MakeEntries(const std::string& commands) { ASSERT_EQ(testsupport::Shell("set -e\n" + commands), 0); }
};

TEST_F(LogCleanup, RemovesDayFoldersAsOldAsTheLimitOnly) {
  struct Entry {
    const char* name;
    const char* kind;
    const char* age;
    bool keptByClient;  // 7 days
    bool keptByServer;  // 30 days
  };
  // Age comes from the folder's modification time, not from the date in its name. Exactly 7 days
  // old is removed at a limit of 7, while 6 days and 23 hours counts as 6 and stays. The name
  // decides whether an entry is considered at all: "2019-3-9" passes as a date, "2019-03-10-old"
  // does not, and files and links stay whatever their age.
  const Entry entries[] = {
      {"2019-03-07", "dir", "7 days ago", false, true},
      {"2019-03-08", "dir", "6 days ago 23 hours ago", true, true},
      {"2019-03-09", "dir", "31 days ago", false, false},
      {"2019-3-9", "dir", "31 days ago", false, false},
      {"2024-01-01", "dir", "1 hour ago", true, true},
      {"old-logs", "dir", "60 days ago", true, true},
      {"2019-03-10-old", "dir", "60 days ago", true, true},  // a backup beside the day folders
      {"2019-03-11", "file", "60 days ago", true, true},
      {"2019-03-12", "link", "60 days ago", true, true},
  };
  for (const int days : {7, 30}) {
    SCOPED_TRACE(days);
    // Built afresh for each limit, since the pass before has removed some of the entries.
    std::filesystem::remove_all(LogRoot());
    ASSERT_TRUE(std::filesystem::create_directories(LogRoot()));
    std::string commands;
    for (const Entry& e : entries) commands += EntryCommands(e.name, e.kind, e.age);
    MakeEntries(commands);
    frametest::FrameLogCapture capture;
    allocator->SetLogSaveDays(days);
    allocator->CheckLogSaveDays();
    for (const Entry& e : entries) {
      const bool kept = days == 7 ? e.keptByClient : e.keptByServer;
      std::error_code ec;
      // symlink_status looks at the link itself, where exists would follow it to its target.
      EXPECT_EQ(fs::symlink_status(LogRoot() + "/" + e.name, ec).type() != fs::file_type::not_found, kept) << e.name;
    }
    EXPECT_TRUE(fs::exists(work / "target"));
    const std::vector<std::string> lines = capture.Texts();
    EXPECT_EQ(lines.front(), "CheckLogSaveDays,LogSaveDays = " + std::to_string(days) + ".\n");
    const std::string removed = "Remove log directory: " + LogRoot() + "/2019-03-09.\n";
    EXPECT_NE(std::find(lines.begin(), lines.end(), removed), lines.end());
    const std::string aged = "Directory " + LogRoot() + "/2019-03-09 diffdays = 31.\n";
    EXPECT_NE(std::find(lines.begin(), lines.end(), aged), lines.end());
  }
}

TEST_F(LogCleanup, KeepsTheSaveDaysWithinOneToNinety) {
  // 0 and anything above 90 become 30, while a negative number becomes 1. The call answers S_OK
  // even when it replaces the value.
  struct {
    int set;
    int expected;
  } cases[] = {{0, 30}, {91, 30}, {90, 90}, {1, 1}, {-5, 1}, {7, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(allocator->SetLogSaveDays(c.set), S_OK);
    EXPECT_EQ(allocator->GetLogSaveDays(), c.expected) << c.set;
  }
}

TEST_F(LogCleanup, ThreadChecksAtStartAndEveryHour) {
  frametest::FrameLogCapture capture;
  // Counts the line that each pass logs as it begins, so a count of 1 does not yet mean that the
  // pass is finished.
  auto passes = [&] {
    const std::vector<std::string> lines = capture.Texts();
    return std::count(lines.begin(), lines.end(), "CheckLogSaveDays,LogSaveDays = 7.\n");
  };
  allocator->Init(false);
  EXPECT_EQ(allocator->GetLogSaveDays(), 7);
  // Both waits share these five seconds of real time, which the shifted test clock does not
  // affect.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (passes() < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(passes(), 1);

  ASSERT_TRUE(fs::create_directories(LogRoot()));
  MakeEntries(EntryCommands("2019-03-07", "dir", "8 days ago"));
  // An hour and a second, so that the hourly pass falls due without the test having to wait for
  // it.
  platform::AdvanceClockForTest(int64_t{3600} * 1000000 + 1000000);
  // The first pass may still be walking the root when the folder appears, so wait for
  // the second pass as well as the removal.
  while ((fs::exists(LogRoot() + "/2019-03-07") || passes() < 2) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(fs::exists(LogRoot() + "/2019-03-07"));
  // Exactly two: one at the start and one for the hour that was skipped.
  EXPECT_EQ(passes(), 2);
  // The capture is a local and is gone before TearDown runs, so the thread that logs into it is
  // stopped here.
  allocator->StopCleanupThread();
  EXPECT_FALSE(allocator->IsRunning());
}

}  // namespace

/*
 * Checks how a log line is built, committed and ended, using managers that keep the result in
 * memory. A LogMessageGuard or the test itself gets a LogMessage from the manager's CreateMessage,
 * text is added to it, and destroying it sends the finished line back through the same manager's
 * WriteLog. The tests therefore read a line only after the scope holding its message has closed.
 * Two tests log while a thread's thread-local objects are being destroyed, and the last ones cover
 * the CORVA_LOG level check and the level names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iomanip>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/log/LogMessage.h"
#include "tests/log/LogTestUtil.h"
#include "tests/support/AllocationCounter.h"

using namespace Corvalink;

namespace {

// A manager that only makes records and keeps the lines they commit.
class CapturingMgr final : public ILogMgr {
 public:
  uint64_t CreateLogger(const LoggerParam*, LogLevel) override { return 0; }
  void DestroyLogger(uint64_t) override {}
  bool AddLogWriter(uint64_t, ILogWriter*) override { return false; }
  bool RemoveLogWriter(uint64_t, ILogWriter*) override { return false; }
  bool AddLogWriterByName(const char*, ILogWriter*) override { return false; }
  bool RemoveLogWriterByName(const char*, ILogWriter*) override { return false; }
  // Keeps line, handle and level at the same index of three vectors. Nothing here locks, so a test
  // that logs from another thread must join it before reading.
  void WriteLog(uint64_t handle, const char* data, uint32_t length, LogLevel lv) override {
    lines.emplace_back(data, length);
    handles.push_back(handle);
    levels.push_back(lv);
    // Reads one byte past the reported length: a record has to keep a terminator there that the
    // length does not count.
    terminated = data[length] == '\0';
  }
  void SetLogLevel(uint64_t, LogLevel) override {}
  LogLevel GetLogLevel(uint64_t) override { return level; }
  void SetLogSaveDays(uint32_t) override {}
  // The count lets a test tell a statement that made no record from one whose line was merely not
  // written.
  ILogMessage* CreateMessage(uint64_t handle, LogLevel lv, const char* file, int line) override {
    ++created;
    return new LogMessage(this, prefix.c_str(), handle, lv, file, line);
  }
  void SetPrefix(const char* p) override { prefix = p; }
  void SetAllLogLevels(LogLevel) override {}

  std::string prefix;
  LogLevel level = LOG_LEVEL_INFO;
  int created = 0;
  bool terminated = false;
  std::vector<std::string> lines;
  std::vector<uint64_t> handles;
  std::vector<LogLevel> levels;
};

// Runs the body on a guard and returns the line it committed, or an empty string when the manager
// has none. The inner block matters: the guard's destructor commits the line, so reading the
// manager before the block closes would miss it.
std::string OneLine(CapturingMgr& mgr, LogLevel level, const std::function<void(LogMessageGuard&)>& body) {
  {
    LogMessageGuard guard(&mgr, 42, level, "/src/gantrel/framework/frameworkobject.cpp", 317);
    body(guard);
  }
  return mgr.lines.empty() ? "" : mgr.lines.back();
}

// Made before the thread's first line, so it is destroyed after the thread's record
// cache; its line must not reuse the record that cache freed.
struct LogsWhenDestroyed {
  // Null until the thread sets it, and the destructor then logs nothing. The manager must outlive
  // the thread.
  CapturingMgr* mgr = nullptr;
  ~LogsWhenDestroyed() {
    if (mgr) OneLine(*mgr, LOG_LEVEL_INFO, [](LogMessageGuard& g) { g.Printf("bye"); });
  }
};

TEST(LogMessage, ALineFromAThreadExitDestructorGetsARecordOfItsOwn) {
  CapturingMgr mgr;
  std::thread([&] {
    // Thread-local objects are destroyed in reverse order of construction, so this declaration has
    // to stay ahead of the first line logged.
    thread_local LogsWhenDestroyed late;
    late.mgr = &mgr;
    OneLine(mgr, LOG_LEVEL_INFO, [](LogMessageGuard& g) { g.Printf("hello"); });
  }).join();
  // One line comes from the thread's body and one from the destructor. join() returns after the
  // thread-local destructors have run, so both are in place.
  ASSERT_EQ(mgr.lines.size(), 2u);
  EXPECT_NE(mgr.lines[0].find("hello"), std::string::npos);
  EXPECT_NE(mgr.lines[1].find("bye"), std::string::npos);
}

TEST(LogMessage, HeaderHasEveryFieldInOrder) {
  struct Case {
    LogLevel level;
    std::string prefix;
    char letter;
  };
  for (const Case& c : {Case{LOG_LEVEL_INFO, "", 'I'}, Case{LOG_LEVEL_TRACE, "", 'T'},
                        Case{LOG_LEVEL_WARNING, "", 'W'}, Case{LOG_LEVEL_ERROR, "[room 7]", 'E'},
                        Case{LOG_LEVEL_FATAL, "P", 'F'}}) {
    CapturingMgr mgr;
    mgr.prefix = c.prefix;
    const std::string line = OneLine(mgr, c.level, [](LogMessageGuard& g) { g.Printf("hello %d", 5); });
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    // The line ending comes off first because regex_match has to match the whole string.
    const std::string body = line.substr(0, line.size() - 2);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(body, m, logtest::HeaderRegex())) << body;
    EXPECT_EQ(m[1].str(), c.prefix);
    EXPECT_EQ(m[6].str()[0], c.letter);
    // The guard was given a full path; only the part after the last slash reaches the header.
    EXPECT_EQ(m[8].str(), "frameworkobject.cpp");
    EXPECT_EQ(m[9].str(), "317");
    EXPECT_EQ(m[10].str(), "hello 5");
    EXPECT_EQ(mgr.handles.back(), 42u);
    EXPECT_EQ(mgr.levels.back(), c.level);
    EXPECT_TRUE(mgr.terminated);
  }
}

TEST(LogMessage, EmptyPrefixStartsWithOneSpace) {
  CapturingMgr mgr;
  const std::string line = OneLine(mgr, LOG_LEVEL_INFO, [](LogMessageGuard& g) { g.Printf("x"); });
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line[0], ' ');
  EXPECT_NE(line[1], ' ');
}

TEST(LogMessage, LineEndingsFollowTheText) {
  struct Case {
    const char* text;
    const char* ending;
  };
  // At most one trailing LF is replaced by CR LF, and a CR before it stays: "crlf\r\n" loses its
  // LF and gains CR LF, giving "crlf\r\r\n". Empty text leaves the header's closing "] " right
  // before the ending.
  for (const Case& c : {Case{"plain", "plain\r\n"}, Case{"one lf\n", "one lf\r\n"},
                        Case{"crlf\r\n", "crlf\r\r\n"}, Case{"", "] \r\n"}}) {
    CapturingMgr mgr;
    const std::string line = OneLine(mgr, LOG_LEVEL_INFO, [&](LogMessageGuard& g) { g.Printf("%s", c.text); });
    const std::string ending = c.ending;
    ASSERT_GE(line.size(), ending.size());
    EXPECT_EQ(line.substr(line.size() - ending.size()), ending) << c.text;
    // The first CR LF is also the last, so no second line ending slips in.
    EXPECT_EQ(line.find("\r\n"), line.size() - 2);
  }
}

TEST(LogMessage, GuardWithoutPrintfStillCommitsTheHeader) {
  CapturingMgr mgr;
  const std::string line = OneLine(mgr, LOG_LEVEL_TRACE, [](LogMessageGuard&) {});
  ASSERT_EQ(mgr.lines.size(), 1u);
  EXPECT_EQ(line.substr(line.size() - 4), "] \r\n");
}

TEST(LogMessage, AppendsSeveralTextsToOneLine) {
  CapturingMgr mgr;
  struct Printable : IPrintableObject {
    const char* ToString() override { return "{json}"; }
  } printable;
  {
    std::unique_ptr<ILogMessage> msg(mgr.CreateMessage(1, LOG_LEVEL_INFO, "a.cpp", 1));
    // ILogMessage::Printf takes a va_list, so this lambda turns variable arguments into one.
    auto printf = [&](const char* fmt, ...) {
      va_list args;
      va_start(args, fmt);
      msg->Printf(fmt, args);
      va_end(args);
    };
    printf("one ");
    printf("two ");
    msg->Print(&printable);
    // The stream writes into the same record as Printf and Print, in call order, and pads with
    // zeros: 7 at width 4 becomes 0007.
    msg->GetStream() << " n=" << std::setw(4) << 7;
    printf(" end");
  }
  ASSERT_EQ(mgr.lines.size(), 1u);
  const std::string& line = mgr.lines[0];
  EXPECT_NE(line.find("] one two {json} n=0007 end\r\n"), std::string::npos) << line;
}

TEST(LogMessage, LongTextIsCutButStillEndsInCrLf) {
  // The 600-character prefix makes the header itself long, so the cut must allow for the space the
  // header has taken.
  for (const std::string& prefix : {std::string(), std::string(600, 'p')}) {
    CapturingMgr mgr;
    mgr.prefix = prefix;
    const std::string big(10000, 'x');
    const std::string line = OneLine(mgr, LOG_LEVEL_INFO, [&](LogMessageGuard& g) {
      g.Printf("%s", big.c_str());
      // The first text already overfills the record; this one checks that adding to a full record
      // neither overruns it nor disturbs the ending.
      g.Printf("%s", big.c_str());
    });
    // The capacity covers header and text; the 2 is the CR LF added after them.
    EXPECT_LE(line.size(), size_t(kLogLineCapacity + 2));
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    EXPECT_GT(line.size(), 4000u);
    EXPECT_EQ(line.find('\r'), line.size() - 2);
  }
}

TEST(LogMessage, WideTextBecomesUtf8) {
  CapturingMgr mgr;
  {
    std::unique_ptr<ILogMessage> msg(mgr.CreateMessage(1, LOG_LEVEL_INFO, "w.cpp", 9));
    auto printfw = [&](const wchar_t* fmt, ...) {
      va_list args;
      va_start(args, fmt);
      msg->PrintfW(fmt, args);
      va_end(args);
    };
    // Covers UTF-8 sequences of two bytes (the accented letter), three (the two Chinese
    // characters) and four (the emoji), in the format string and in a %ls argument.
    printfw(L"caf\u00e9 %ls", L"\u4f1a\u8bae \U0001F600");
  }
  ASSERT_EQ(mgr.lines.size(), 1u);
  EXPECT_NE(mgr.lines[0].find("] caf\xc3\xa9 \xe4\xbc\x9a\xe8\xae\xae \xf0\x9f\x98\x80\r\n"), std::string::npos);
}

TEST(LogMessage, MidnightReadsAsZeroHoursWithSixDigitMicroseconds) {
  logtest::ScopedHome home;  // resets the clock afterwards
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // The next local midnight, plus 7 microseconds.
  const uint64_t midnight = logtest::LocalUs(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday + 1, 0, 0, 0);
  logtest::SetWallUs(midnight + 7);
  CapturingMgr mgr;
  const std::string line = OneLine(mgr, LOG_LEVEL_INFO, [](LogMessageGuard& g) { g.Printf("tick"); });
  std::smatch m;
  const std::string body = line.substr(0, line.size() - 2);
  ASSERT_TRUE(std::regex_match(body, m, logtest::HeaderRegex())) << body;
  EXPECT_EQ(m[2].str() + m[3].str() + m[4].str(), "000000");
  // The digits are read as decimal despite leading zeros, so 000007 gives 7, the least the clock
  // can show after being set.
  const int us = std::stoi(m[5].str());
  EXPECT_GE(us, 7);
  EXPECT_LT(us, 500000);  // the real clock runs on while the test does
}

// Counts committed lines and keeps the last one, allocating nothing itself.
class QuietMgr final : public ILogMgr {
 public:
  uint64_t CreateLogger(const LoggerParam*, LogLevel) override { return 0; }
  void DestroyLogger(uint64_t) override {}
  bool AddLogWriter(uint64_t, ILogWriter*) override { return false; }
  bool RemoveLogWriter(uint64_t, ILogWriter*) override { return false; }
  bool AddLogWriterByName(const char*, ILogWriter*) override { return false; }
  bool RemoveLogWriterByName(const char*, ILogWriter*) override { return false; }
  void WriteLog(uint64_t, const char* data, uint32_t length, LogLevel) override {
    // Cuts the copy to leave room for the terminator, which strstr on the kept line relies on. The
    // fixed buffer keeps this manager's own work out of the allocation count.
    const uint32_t n = std::min<uint32_t>(length, sizeof(last) - 1);
    memcpy(last, data, n);
    last[n] = '\0';
    ++lines;
  }
  void SetLogLevel(uint64_t, LogLevel) override {}
  LogLevel GetLogLevel(uint64_t) override { return LOG_LEVEL_INFO; }
  void SetLogSaveDays(uint32_t) override {}
  ILogMessage* CreateMessage(uint64_t handle, LogLevel lv, const char* file, int line) override {
    return new LogMessage(this, "", handle, lv, file, line);
  }
  void SetPrefix(const char*) override {}
  void SetAllLogLevels(LogLevel) override {}

  std::atomic<int> lines{0};
  char last[kLogLineBytes] = {};
};

// Global, so it is still alive when a thread's last destructors log through it.
QuietMgr g_teardownMgr;
// Starts at a value no real count reaches, so a destructor that never ran cannot pass for one that
// allocated nothing.
std::atomic<uint64_t> g_lateAllocations{~0ull};

// Logs from its destructor, which runs while the thread's thread-local objects go.
struct LateStatements {
  ~LateStatements() {
    // Counting starts before the first guard and is read after the second has closed, so making,
    // filling and committing both lines are included.
    const testsupport::AllocationCount count;
    for (int i = 0; i < 2; ++i) {
      LogMessageGuard guard(&g_teardownMgr, 1, LOG_LEVEL_INFO, "late.cpp", i);
      guard.Printf("late %d", i);
    }
    g_lateAllocations = count.Made();
  }
};

TEST(LogMessage, StatementsAfterThreadLocalTeardownTakeOrdinaryMemory) {
  std::thread([] {
    // Made before the thread's first record, so destroyed after the record cache.
    thread_local LateStatements late;
    (void)late;
    LogMessageGuard guard(&g_teardownMgr, 1, LOG_LEVEL_INFO, "early.cpp", 1);
    guard.Printf("early");
  }).join();
  // One early line plus two late ones. The last kept is from i = 1, which serves as both line
  // number and text: "late.cpp 1] late 1".
  EXPECT_EQ(g_teardownMgr.lines.load(), 3);
  EXPECT_NE(strstr(g_teardownMgr.last, "late.cpp 1] late 1\r\n"), nullptr) << g_teardownMgr.last;
  // One record for each late statement, taken from and given back to the heap.
  EXPECT_EQ(g_lateAllocations.load(), 2u);
}

TEST(LogStatement, BelowTheLevelFormatsNothing) {
  CapturingMgr mgr;
  mgr.level = LOG_LEVEL_WARNING;
  int evaluated = 0;
  auto arg = [&] {
    ++evaluated;
    return 1;
  };
  // The argument is a call with a side effect, so the counter shows that a suppressed statement
  // does not even evaluate its arguments.
  CORVA_LOG(&mgr, 7, LOG_LEVEL_INFO, "n=%d", arg());
  CORVA_LOG(&mgr, 7, LOG_LEVEL_TRACE, "n=%d", arg());
  EXPECT_EQ(evaluated, 0);
  EXPECT_EQ(mgr.created, 0);
  // A statement at exactly the manager's level is written; only lower ones are dropped.
  CORVA_LOG(&mgr, 7, LOG_LEVEL_WARNING, "n=%d", arg());
  CORVA_LOG(&mgr, 7, LOG_LEVEL_FATAL, "n=%d", arg());
  EXPECT_EQ(evaluated, 2);
  EXPECT_EQ(mgr.lines.size(), 2u);
  // Handle 0 and a null manager each silence a statement even at the highest level, so the count
  // of lines stays at 2.
  CORVA_LOG(&mgr, 0, LOG_LEVEL_FATAL, "handle 0");
  CORVA_LOG(static_cast<ILogMgr*>(nullptr), 7, LOG_LEVEL_FATAL, "no manager");
  // A guard without a manager must still accept Printf, and drops the text.
  LogMessageGuard unmanaged(nullptr, 7, LOG_LEVEL_FATAL, "a.cpp", 1);
  unmanaged.Printf("dropped");
  EXPECT_EQ(mgr.lines.size(), 2u);
}

TEST(LogLevels, LettersAndNames) {
  EXPECT_EQ(LogLevelLetter(1), 'I');
  EXPECT_EQ(LogLevelLetter(5), 'F');
  // 0 and 6 lie just outside the valid levels 1 to 5 and give '?'.
  EXPECT_EQ(LogLevelLetter(0), '?');
  EXPECT_EQ(LogLevelLetter(6), '?');
  EXPECT_STREQ(LogLevelName(3), "WARNING");
}

}  // namespace

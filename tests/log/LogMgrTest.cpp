#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "base/log/LogMessage.h"
#include "base/log/LogMgr.h"
#include "platform/paths.h"
#include "tests/log/LogTestUtil.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunningThreadEnd.h"

using namespace Corvalink;
namespace fs = std::filesystem;

namespace {

LoggerParam Param(const char* name, uint32_t writers, const std::string& folder = "") {
  LoggerParam p;
  strncpy(p.szName, name, sizeof(p.szName) - 1);
  p.dwWriterTypes = writers;
  p.szFolder = folder;
  return p;
}

// A fresh home and a fresh process-wide manager for each test.
class LogMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { mgr = GetLogMgr(); }
  void TearDown() override { ReleaseLogMgr(); }

  uint64_t Create(const char* name, LogLevel level, uint32_t writers = 0, const std::string& folder = "") {
    const LoggerParam p = Param(name, writers, folder);
    return mgr->CreateLogger(&p, level);
  }

  logtest::ScopedHome home;
  ILogMgr* mgr = nullptr;
};

TEST_F(LogMgrTest, SameNameGivesTheSameLoggerAndKeepsItsLevel) {
  const uint64_t a = Create("same", LOG_LEVEL_TRACE);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(Create("same", LOG_LEVEL_ERROR), a);
  EXPECT_EQ(mgr->GetLogLevel(a), LOG_LEVEL_TRACE);
  const uint64_t b = Create("other", LOG_LEVEL_INFO);
  EXPECT_NE(b, a);
  EXPECT_EQ(mgr->GetLogLevel(b), LOG_LEVEL_INFO);
}

TEST_F(LogMgrTest, LevelsOfUnknownHandlesReadFatal) {
  EXPECT_EQ(mgr->GetLogLevel(0), LOG_LEVEL_FATAL);
  const uint64_t h = Create("gone", LOG_LEVEL_INFO);
  mgr->SetLogLevel(h, LOG_LEVEL_WARNING);
  EXPECT_EQ(mgr->GetLogLevel(h), LOG_LEVEL_WARNING);
  mgr->DestroyLogger(h);
  EXPECT_EQ(mgr->GetLogLevel(h), LOG_LEVEL_FATAL);
  mgr->SetLogLevel(h, LOG_LEVEL_INFO);  // unknown: not added back
  EXPECT_EQ(mgr->GetLogLevel(h), LOG_LEVEL_FATAL);
  EXPECT_EQ(mgr->GetLogLevel(h ^ (1ull << 40)), LOG_LEVEL_FATAL);  // same slot, other handle

  const uint64_t x = Create("x", LOG_LEVEL_INFO);
  const uint64_t y = Create("y", LOG_LEVEL_TRACE);
  mgr->SetAllLogLevels(LOG_LEVEL_ERROR);
  EXPECT_EQ(mgr->GetLogLevel(x), LOG_LEVEL_ERROR);
  EXPECT_EQ(mgr->GetLogLevel(y), LOG_LEVEL_ERROR);
}

TEST_F(LogMgrTest, WritersByNameFollowTheLoggerOfThatName) {
  logtest::RecordingWriter mine, others;
  ASSERT_TRUE(mgr->AddLogWriterByName("net", &mine));
  ASSERT_TRUE(mgr->AddLogWriterByName("audio", &others));
  EXPECT_FALSE(mgr->AddLogWriterByName(nullptr, &mine));
  EXPECT_FALSE(mgr->AddLogWriterByName("net", nullptr));

  uint64_t h = Create("net", LOG_LEVEL_INFO);
  CORVA_LOG(mgr, h, LOG_LEVEL_ERROR, "first");
  EXPECT_EQ(mine.Count(), 1u);
  EXPECT_EQ(others.Count(), 0u);

  mgr->DestroyLogger(h);
  h = Create("net", LOG_LEVEL_INFO);
  CORVA_LOG(mgr, h, LOG_LEVEL_ERROR, "second");
  ASSERT_EQ(mine.Count(), 2u);
  EXPECT_NE(mine.Lines()[1].find("] second\r\n"), std::string::npos);

  EXPECT_TRUE(mgr->RemoveLogWriter(h, &mine));
  CORVA_LOG(mgr, h, LOG_LEVEL_ERROR, "third");
  EXPECT_EQ(mine.Count(), 2u);
  EXPECT_FALSE(mgr->AddLogWriter(0, &mine));
  EXPECT_FALSE(mgr->AddLogWriter(h ^ (1ull << 40), &mine));
  EXPECT_TRUE(mgr->AddLogWriter(h, &mine));
  CORVA_LOG(mgr, h, LOG_LEVEL_ERROR, "fourth");
  EXPECT_EQ(mine.Count(), 3u);
  mgr->RemoveLogWriterByName("net", &mine);
  mgr->RemoveLogWriterByName("audio", &others);
}

TEST_F(LogMgrTest, PooledLoggerForgetsWritersOfItsLastOwner) {
  logtest::RecordingWriter writer;
  uint64_t h = Create("first-owner", LOG_LEVEL_INFO);
  ASSERT_TRUE(mgr->AddLogWriter(h, &writer));
  mgr->DestroyLogger(h);
  // The writer is withdrawn by name; its owner may delete it now.
  ASSERT_TRUE(mgr->RemoveLogWriterByName("first-owner", &writer));
  // Cycle through a whole pool block so the freed logger object is handed out again.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "next-" + std::to_string(i);
    h = Create(name.c_str(), LOG_LEVEL_INFO);
    ASSERT_NE(h, 0u);
    CORVA_LOG(mgr, h, LOG_LEVEL_ERROR, "line of %s", name.c_str());
    mgr->DestroyLogger(h);
  }
  EXPECT_EQ(writer.Count(), 0u);
}

TEST_F(LogMgrTest, ErrorReturnsOnlyOnceWrittenToEveryWriter) {
  logtest::RecordingWriter slow;
  slow.m_delayMs = 30;
  const uint64_t h = Create("sync", LOG_LEVEL_INFO, LOG_WRITER_FILE, home.dir().path() + "/");
  ASSERT_TRUE(mgr->AddLogWriter(h, &slow));
  for (const LogLevel level : {LOG_LEVEL_ERROR, LOG_LEVEL_FATAL}) {
    const size_t before = slow.Count();
    CORVA_LOG(mgr, h, level, "level %d", int(level));
    EXPECT_EQ(slow.Count(), before + 1);
    // The file holds the line already: nothing is left in a buffer.
    const std::vector<std::string> files = logtest::FilesUnder(home.dir().path() + "/log");
    ASSERT_EQ(files.size(), 1u);
    const std::string text = testsupport::ReadFile(files[0]);
    EXPECT_NE(text.find("] level " + std::to_string(int(level)) + "\r\n"), std::string::npos);
  }
  mgr->RemoveLogWriter(h, &slow);
}

TEST_F(LogMgrTest, FullQueueDropsLinesWithoutBlocking) {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<bool> entered{false};
  logtest::RecordingWriter blocked;
  blocked.m_gate = [&] {
    entered = true;
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return open; });
  };
  const uint64_t h = Create("full", LOG_LEVEL_INFO);
  ASSERT_TRUE(mgr->AddLogWriter(h, &blocked));
  CORVA_LOG(mgr, h, LOG_LEVEL_INFO, "held by the writer");
  ASSERT_TRUE(logtest::WaitFor([&] { return entered.load(); }));
  for (uint32_t i = 0; i < Logger::kQueueCapacity + 50; ++i) CORVA_LOG(mgr, h, LOG_LEVEL_INFO, "n %u", i);
  CORVA_LOG(mgr, h, LOG_LEVEL_ERROR, "error on a full queue returns at once");
  {
    std::lock_guard<std::mutex> lock(m);
    open = true;
  }
  cv.notify_all();
  mgr->DestroyLogger(h);  // writes what is queued
  const std::vector<std::string> lines = blocked.Lines();
  ASSERT_EQ(lines.size(), 1u + Logger::kQueueCapacity);
  EXPECT_NE(lines.back().find("] n 9999\r\n"), std::string::npos);
}

TEST_F(LogMgrTest, EightThreadsLoseNothingAndNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kLines = 600;  // 4,800 in all: below the queue's bound
  const uint64_t h = Create("busy", LOG_LEVEL_INFO, LOG_WRITER_FILE, home.dir().path() + "/");
  mgr->SetPrefix("pfx");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, h, t] {
      for (int i = 0; i < kLines; ++i) {
        CORVA_LOG(mgr, h, LogLevel(1 + i % 3), "thread %d line %d %s", t, i, std::string(size_t(i % 200), 'z').c_str());
      }
    });
  }
  for (auto& th : threads) th.join();
  mgr->DestroyLogger(h);

  const std::vector<std::string> files = logtest::FilesUnder(home.dir().path() + "/log");
  ASSERT_EQ(files.size(), 1u);
  const std::vector<std::string> lines = logtest::SplitCrLf(testsupport::ReadFile(files[0]));
  ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
  const std::regex text(R"(thread (\d+) line (\d+) (z*))");
  std::map<int, int> next;
  std::map<int, std::string> tidOf;
  for (const std::string& line : lines) {
    std::smatch h1, t1;
    ASSERT_TRUE(std::regex_match(line, h1, logtest::HeaderRegex())) << line;
    EXPECT_EQ(h1[1].str(), "pfx");
    EXPECT_EQ(h1[8].str(), "LogMgrTest.cpp");
    const std::string body = h1[10].str();
    ASSERT_TRUE(std::regex_match(body, t1, text)) << line;
    const int t = std::stoi(t1[1].str());
    const int i = std::stoi(t1[2].str());
    EXPECT_EQ(i, next[t]) << "out of order: " << line;
    next[t] = i + 1;
    EXPECT_EQ(t1[3].str().size(), size_t(i % 200));
    EXPECT_EQ(h1[6].str()[0], "ITW"[i % 3]);
    if (tidOf.count(t))
      EXPECT_EQ(tidOf[t], h1[7].str());
    else
      tidOf[t] = h1[7].str();
  }
  EXPECT_EQ(tidOf.size(), size_t(kThreads));
}

TEST_F(LogMgrTest, ReleasingTheManagerWritesWhatIsQueued) {
  logtest::RecordingWriter slow;
  slow.m_delayMs = 1;
  const uint64_t h = Create("drain", LOG_LEVEL_INFO);
  ASSERT_TRUE(mgr->AddLogWriter(h, &slow));
  for (int i = 0; i < 200; ++i) CORVA_LOG(mgr, h, LOG_LEVEL_INFO, "q %d", i);
  ReleaseLogMgr();
  EXPECT_EQ(slow.Count(), 200u);
  mgr = GetLogMgr();  // for TearDown
}

TEST_F(LogMgrTest, ConsoleAndDebugWritersTakeTheirBits) {
  const uint64_t h = Create("quiet", LOG_LEVEL_INFO, LOG_WRITER_DEBUG, home.dir().path() + "/");
  CORVA_LOG(mgr, h, LOG_LEVEL_ERROR, "goes nowhere");
  EXPECT_TRUE(logtest::FilesUnder(home.dir().path()).empty());
}

TEST_F(LogMgrTest, FilteredStatementFormatsAndAllocatesNothing) {
  const uint64_t h = Create("cheap", LOG_LEVEL_ERROR);
  const std::string text(200, 't');  // longer than any small-string buffer
  int evaluated = 0;
  auto arg = [&] { return ++evaluated; };
  const testsupport::AllocationCount count;
  for (int i = 0; i < 1000; ++i) {
    CORVA_LOG(mgr, h, LOG_LEVEL_INFO, "%d %s", arg(), text.c_str());
    CORVA_LOG(mgr, h, LOG_LEVEL_WARNING, "%s", std::string(text).c_str());
  }
  EXPECT_EQ(evaluated, 0);
  EXPECT_EQ(count.Made(), 0u);
}

TEST_F(LogMgrTest, PrefixChangesWhileOtherThreadsLog) {
  logtest::RecordingWriter writer;
  const uint64_t h = Create("prefixed", LOG_LEVEL_INFO);
  ASSERT_TRUE(mgr->AddLogWriter(h, &writer));
  // Short prefixes live inside their string objects, long ones on the heap: both kinds
  // must stay readable by statements that picked them up a moment ago.
  std::vector<std::string> prefixes;
  for (int i = 0; i < 300; ++i) {
    prefixes.push_back(i % 3 ? "p" + std::to_string(i) : std::string(40, char('a' + i % 26)));
  }
  std::atomic<bool> done{false};
  std::atomic<int> logged{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; !done.load(); ++i) {
        CORVA_LOG(mgr, h, LOG_LEVEL_INFO, "t%d n%d", t, i);
        ++logged;
        if (i % 64 == 0) std::this_thread::yield();
      }
    });
  }
  // Change prefixes until the threads have logged a fair amount under the changes:
  // a slow build may start its threads only after a single pass of the list.
  for (size_t i = 0; i < prefixes.size() || logged.load() < 3000; ++i) {
    mgr->SetPrefix(prefixes[i % prefixes.size()].c_str());
    std::this_thread::yield();
  }
  done = true;
  for (auto& th : threads) th.join();
  mgr->DestroyLogger(h);  // writes what is queued

  const std::set<std::string> known(prefixes.begin(), prefixes.end());
  const std::vector<std::string> lines = writer.Lines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    std::smatch m;
    const std::string body = line.substr(0, line.size() - 2);
    ASSERT_TRUE(std::regex_match(body, m, logtest::HeaderRegex())) << line;
    EXPECT_TRUE(m[1].str().empty() || known.count(m[1].str())) << line;
  }
  // The prefix is one field of the manager: setting it any number of times takes no
  // more memory, and a longer text is cut at 511 characters.
  const std::string tooLong(600, 'x');
  const testsupport::AllocationCount count;
  for (int i = 0; i < 1000; ++i) mgr->SetPrefix(prefixes[size_t(i) % prefixes.size()].c_str());
  mgr->SetPrefix(tooLong.c_str());
  EXPECT_EQ(count.Made(), 0u);
  logtest::RecordingWriter last;
  const uint64_t cut = Create("cut-prefix", LOG_LEVEL_INFO);
  ASSERT_TRUE(mgr->AddLogWriter(cut, &last));
  CORVA_LOG(mgr, cut, LOG_LEVEL_ERROR, "after");
  ASSERT_EQ(last.Count(), 1u);
  EXPECT_EQ(last.Lines()[0].find(std::string(511, 'x') + " "), 0u);
  mgr->RemoveLogWriter(cut, &last);
}

// Holds up the first thread that reads its page until Release, in the middle of
// whatever the thread was doing and without any lock of the code under test: the page
// is unreadable while armed, and the fault handler waits for the test.
class PausingPage {
 public:
  PausingPage() {
    m_size = size_t(sysconf(_SC_PAGESIZE));
    m_page = static_cast<char*>(mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(m_page, MAP_FAILED);
    EXPECT_EQ(pipe2(m_entered, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(m_release, O_CLOEXEC), 0);
    s_instance = this;
    struct sigaction action {};
    action.sa_sigaction = &PausingPage::OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &m_previous);
  }
  ~PausingPage() {
    sigaction(SIGSEGV, &m_previous, nullptr);
    s_instance = nullptr;
    munmap(m_page, m_size);
    for (int fd : {m_entered[0], m_entered[1], m_release[0], m_release[1]}) close(fd);
  }
  char* data() { return m_page; }
  void Arm() { mprotect(m_page, m_size, PROT_NONE); }
  bool WaitEntered(int ms) {
    pollfd p{m_entered[0], POLLIN, 0};
    return poll(&p, 1, ms) == 1;
  }
  void Release() { EXPECT_EQ(write(m_release[1], "r", 1), 1); }

 private:
  static void OnFault(int, siginfo_t* info, void*) {
    PausingPage* self = s_instance;
    char* at = static_cast<char*>(info->si_addr);
    if (!self || at < self->m_page || at >= self->m_page + self->m_size) {
      // Not ours: the fault comes again under the handler that was there before.
      if (self) sigaction(SIGSEGV, &self->m_previous, nullptr);
      return;
    }
    char c = 0;
    if (write(self->m_entered[1], "e", 1) != 1 || read(self->m_release[0], &c, 1) != 1) _exit(99);
    mprotect(self->m_page, self->m_size, PROT_READ | PROT_WRITE);
  }

  static inline PausingPage* s_instance = nullptr;
  char* m_page = nullptr;
  size_t m_size = 0;
  int m_entered[2] = {-1, -1};
  int m_release[2] = {-1, -1};
  struct sigaction m_previous {};
};

TEST_F(LogMgrTest, AWriteInProgressKeepsItsLoggerFromTheNextOwner) {
  logtest::RecordingWriter firstWriter, nextWriter;
  const uint64_t first = Create("first", LOG_LEVEL_INFO);
  ASSERT_TRUE(mgr->AddLogWriter(first, &firstWriter));
  // The loggers made after the first one goes take the pooled objects oldest first: the
  // last of a whole block is the object the write below is in.
  std::vector<std::string> names;
  for (int i = 0; i < LogMgr::kLoggerPoolStep; ++i) {
    names.push_back("next-" + std::to_string(i));
    ASSERT_TRUE(mgr->AddLogWriterByName(names.back().c_str(), &nextWriter));
  }

  PausingPage page;
  const std::string text = "line of the first owner\r\n";
  memcpy(page.data(), text.data(), text.size());
  page.Arm();
  // The write stops while it copies the line, past every check of its handle.
  std::thread writing([&] { mgr->WriteLog(first, page.data(), uint32_t(text.size()), LOG_LEVEL_INFO); });
  ASSERT_TRUE(page.WaitEntered(5000));

  std::atomic<bool> handedOn{false};
  std::vector<uint64_t> next;
  std::thread owner([&] {
    mgr->DestroyLogger(first);
    for (const std::string& name : names) next.push_back(Create(name.c_str(), LOG_LEVEL_INFO));
    handedOn = true;
  });
  // Held by the write, the logger cannot go yet; without the hold the new owners would
  // be in place well within this bound.
  logtest::WaitFor([&] { return handedOn.load(); }, 500);
  page.Release();
  writing.join();
  owner.join();
  ASSERT_TRUE(handedOn.load());
  for (uint64_t h : next) mgr->DestroyLogger(h);  // writes what is queued
  for (const std::string& name : names) mgr->RemoveLogWriterByName(name.c_str(), &nextWriter);
  mgr->RemoveLogWriterByName("first", &firstWriter);

  for (const std::string& line : nextWriter.Lines()) EXPECT_EQ(line.find("first owner"), std::string::npos) << line;
  for (const std::string& line : firstWriter.Lines()) EXPECT_EQ(line, text);
}

TEST(LogFile, EveryLineHandedToTheFileWriterSurvivesAKill) {
  logtest::ScopedHome home;
  const std::string folder = home.dir().path();
  // It logs on four threads until killed, counting each line its file writer took.
  testsupport::ChildProcess child({LOG_UNTIL_KILLED_PATH, folder}, folder + "/child.out");
  ASSERT_TRUE(child.Started());
  auto handed = [&] {
    uint64_t n = 0;
    const int fd = open((folder + "/handed").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      if (pread(fd, &n, sizeof n, 0) != ssize_t(sizeof n)) n = 0;
      close(fd);
    }
    return n;
  };
  ASSERT_TRUE(logtest::WaitFor([&] { return handed() >= 20000; }, 30000))
      << testsupport::ReadFile(folder + "/child.out");
  ASSERT_TRUE(child.Signal(SIGKILL));
  ASSERT_EQ(child.Wait(5000), 128 + SIGKILL);
  const uint64_t total = handed();

  size_t lines = 0;
  const std::regex text(R"(producer \d line \d+)");
  for (const std::string& file : logtest::FilesUnder(folder + "/log")) {
    for (const std::string& line : logtest::SplitCrLf(testsupport::ReadFile(file))) {
      if (line.size() >= 5 && line.compare(line.size() - 5, 5, "<cut>") == 0) continue;  // not whole
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, logtest::HeaderRegex())) << line;
      ASSERT_TRUE(std::regex_match(m[10].str(), text)) << line;
      ++lines;
    }
  }
  // The counting writer runs after the file writer: every line it counted is on disk.
  EXPECT_GE(lines, total);
}

// Builds a folder aged by both its name and its modification time.
void MakeDayFolder(const std::string& root, const std::string& name, int ageDays) {
  fs::create_directories(root + name);
  testsupport::WriteFile(root + name + "/x.log", "old\r\n");
  ASSERT_EQ(testsupport::Shell("touch -d '" + std::to_string(ageDays) + " days ago' '" + root + name + "'"), 0);
}

std::string DateDaysAgo(int days) {
  return logtest::DayName(time(nullptr) - time_t(days) * 86400);
}

TEST_F(LogMgrTest, HourlyCleanUpRemovesOnlyOldDayFolders) {
  const std::string defaultRoot = platform::LogRoot();
  const std::string ownRoot = home.dir().path() + "/own/log/";
  Create("own", LOG_LEVEL_INFO, LOG_WRITER_FILE, home.dir().path() + "/own/");
  struct Case {
    std::string name;
    int age;
    bool removed;
  };
  const std::vector<Case> cases = {
      {DateDaysAgo(40), 40, true},            // past the limit
      {DateDaysAgo(31), 31, true},
      {DateDaysAgo(29), 29, false},           // within the limit
      {DateDaysAgo(0), 0, false},             // today
      {DateDaysAgo(40) + "-old", 40, false},  // only starts with a date
      {"backup", 40, false},
      {"2023-1-05", 900, false},
      {"2023-13-05", 900, false},
  };
  for (const std::string& root : {defaultRoot, ownRoot}) {
    for (const Case& c : cases) MakeDayFolder(root, c.name, c.age);
  }
  // An old name whose folder was written to recently stays.
  fs::create_directories(ownRoot + DateDaysAgo(50));
  testsupport::WriteFile(ownRoot + "stray.log", "x");

  mgr->SetLogSaveDays(30);
  platform::AdvanceClockForTest(int64_t(LogMgr::kCleanupIntervalSeconds + 1) * 1000000);
  ASSERT_TRUE(logtest::WaitFor([&] {
    for (const std::string& root : {defaultRoot, ownRoot}) {
      for (const Case& c : cases) {
        if (c.removed && fs::exists(root + c.name)) return false;
      }
    }
    return true;
  }));
  for (const std::string& root : {defaultRoot, ownRoot}) {
    for (const Case& c : cases) {
      EXPECT_EQ(!fs::exists(root + c.name), c.removed) << root << c.name;
    }
  }
  EXPECT_TRUE(fs::exists(ownRoot + DateDaysAgo(50)));
  EXPECT_TRUE(fs::exists(ownRoot + "stray.log"));
}

TEST_F(LogMgrTest, TodayStaysEvenWithZeroSaveDays) {
  const std::string root = platform::LogRoot();
  MakeDayFolder(root, DateDaysAgo(0), 0);
  MakeDayFolder(root, DateDaysAgo(2), 2);
  mgr->SetLogSaveDays(0);
  platform::AdvanceClockForTest(int64_t(LogMgr::kCleanupIntervalSeconds + 1) * 1000000);
  ASSERT_TRUE(logtest::WaitFor([&] { return !fs::exists(root + DateDaysAgo(2)); }));
  EXPECT_TRUE(fs::exists(root + DateDaysAgo(0)));
}

TEST(LogMgrInstance, IsCreatedOnceAndReleased) {
  logtest::ScopedHome home;
  ILogMgr* a = GetLogMgr();
  EXPECT_EQ(GetLogMgr(), a);
  EXPECT_EQ(LogMgr::GetInstance(), a);
  ReleaseLogMgr();
  ReleaseLogMgr();  // twice is harmless
}

// The manager's clean-up thread and a logger's writer thread both end in their own
// class's destructor, while the thread still has work.
TEST(LogThreads, EachClassStopsItsOwnThread) {
  using testsupport::RunningThread;
  testsupport::ExpectEachStopsItsOwnThread({
      {"log manager", [] { return RunningThread{new Corvalink::LogMgr, {}}; }},
      {"logger",
       [] {
         auto* logger = new Corvalink::Logger;
         Corvalink::LoggerParam param;
         std::strcpy(param.szName, "ending");
         param.dwWriterTypes = 0;
         logger->Init(nullptr, 1, &param);
         for (int i = 0; i < 100; ++i) logger->WriteLog("queued line\n", 12, Corvalink::LOG_LEVEL_INFO);
         return RunningThread{logger, {}};
       }},
  });
}

}  // namespace

// The crash filter over crashing children: the text report, the core, the report
// program's arguments and the exit status; and the dead-lock report in this process.
#include <dirent.h>
#include <signal.h>
#include <ucontext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "platform/crash/MiniDumpReader.h"
#include "windows/client/shell/CrashFilter.h"

namespace {

using testsupport::ChildProcess;
using testsupport::ReadFile;
using testsupport::TempDir;

constexpr int kCrashWaitMs = 90 * 1000;

bool HaveGdb() { return testsupport::Shell("command -v gdb >/dev/null 2>&1") == 0; }

// The files of the folder (one level), sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every file under the log folder's day folders whose name ends in `extension`.
std::vector<std::string> ReportFiles(const std::string& logFolder, const std::string& extension) {
  std::vector<std::string> found;
  for (const std::string& day : FilesIn(logFolder))
    for (const std::string& file : FilesIn(day))
      if (file.size() > extension.size() && file.compare(file.size() - extension.size(), extension.size(), extension) == 0)
        found.push_back(file);
  return found;
}

// The UTF-16LE report as UTF-8 (its text is ASCII but for module paths).
std::string ReadUtf16(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = unsigned(uint8_t(bytes[i])) | unsigned(uint8_t(bytes[i + 1])) << 8;
    text += unit < 0x80 ? char(unit) : '?';
  }
  return text;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The number (from 1, as the report counts them) of the program's executable loaded
// segment, in the report's "%04X" form.
std::string CodeSegmentOf(const std::string& program) {
  const std::string headers = testsupport::ShellOutput("readelf -lW " + program);
  int number = 0;
  size_t at = 0;
  while ((at = headers.find("\n  LOAD ", at)) != std::string::npos) {
    ++number;
    const size_t end = headers.find('\n', at + 1);
    if (headers.substr(at, end - at).find(" R E ") != std::string::npos) {
      char text[16];
      std::snprintf(text, sizeof text, "%04X", number);
      return text;
    }
    at = end;
  }
  return "";
}

// The call-stack lines of a report that name `module`: their segment numbers.
std::vector<std::string> FrameSegmentsIn(const std::string& report, const std::string& module) {
  std::vector<std::string> segments;
  size_t at = report.find("Logical addr  Module\r\n");
  if (at == std::string::npos) return segments;
  at = report.find("\r\n", at) + 2;
  for (size_t end; (end = report.find("\r\n", at)) != std::string::npos && end > at; at = end + 2) {
    const std::string line = report.substr(at, end - at);
    if (line.size() > 58 && line.compare(58, std::string::npos, module) == 0) segments.push_back(line.substr(36, 4));
  }
  return segments;
}

struct Crash {
  int status = -1;
  std::string stderrText;
  std::string prepared;
  std::string reported;
};

class CrashingChild : public ::testing::Test {
 protected:
  std::string LogFolder() const { return m_dir / "Log"; }

  // Runs crash_peer once; the report program's output lands in reportOut.
  Crash Run(const std::string& mode, bool show, const std::string& logFolder, const std::string& reportProgram) {
    Crash crash;
    const std::string reportOut = m_dir / ("report-" + std::to_string(++m_runs));
    const std::string prepared = m_dir / ("prepared-" + std::to_string(m_runs));
    const std::string errors = m_dir / ("stderr-" + std::to_string(m_runs));
    setenv("KQREPORT_OUTPUT", reportOut.c_str(), 1);
    {
      ChildProcess child({CRASH_PEER_PATH, mode, logFolder, show ? "1" : "0", reportProgram, prepared}, errors);
      crash.status = child.Wait(kCrashWaitMs);
    }
    crash.stderrText = ReadFile(errors);
    crash.prepared = ReadFile(prepared);
    if (reportProgram != "-") testsupport::WaitForFileText(reportOut, crash.prepared, 10 * 1000);
    crash.reported = ReadFile(reportOut);
    return crash;
  }

  TempDir m_dir;
  int m_runs = 0;
};

TEST_F(CrashingChild, LeavesTheReportTheCoreAndTheReportProgramAndDiesByItsSignal) {
  const struct {
    const char* mode;
    int signal;
    const char* exceptionLine;
    const char* function;
    bool show;
  } cases[] = {
      {"null", SIGSEGV, "Exception code: C0000005 ACCESS_VIOLATION\r\n", "CrashByNullWrite", false},
      {"div", SIGFPE, "Exception code: C0000094 INT_DIVIDE_BY_ZERO\r\n", "CrashByDivision", false},
      {"abort", SIGABRT, "Exception code: 00000006 Aborted\r\n", "CrashByAbort", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string logFolder = m_dir / (std::string("Log-") + c.mode);
    const Crash crash = Run(c.mode, c.show, logFolder, KQREPORT_PATH);
    EXPECT_EQ(crash.status, 128 + c.signal) << "a supervisor must see death by the signal";
    EXPECT_EQ(crash.stderrText, c.show ? "Error: Corvalink.exe was crashed!\n" : "");

    EXPECT_EQ(Count(crash.prepared, "\n"), 15u);
    EXPECT_EQ(crash.reported, crash.prepared) << "the report program gets exactly the prepared values";

    const std::vector<std::string> reports = ReportFiles(logFolder, ".RPT");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("/crash_peer-"), std::string::npos) << reports[0];
    const std::string text = ReadUtf16(reports[0]);
    const std::string rule = "//=====================================================\r\n";
    EXPECT_EQ(text.compare(0, rule.size(), rule), 0);
    EXPECT_NE(text.find(c.exceptionLine), std::string::npos) << text;
    for (const char* line : {"\r\nRegisters:\r\nRAX:", "\r\nRDI:", "\r\nR15:", "\r\nCS:RIP:", "\r\nSS:RSP:",
                             "  RBP:", "\r\nDS:", "  GS:", "\r\nFlags:",
                             "\r\n\r\nCall stack:\r\nAddress   Frame     Logical addr  Module\r\n"})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.compare(text.size() - 4, 4, "\r\n\r\n"), 0);
    // The frames name the program's own module; a fault in its code names it too.
    const std::string stack = text.substr(text.find("Call stack:"));
    EXPECT_NE(stack.find(CRASH_PEER_PATH), std::string::npos) << text;
    // Every frame of the program is a return address in its code, never a pointer into
    // its data that the stack happened to hold.
    const std::string code = CodeSegmentOf(CRASH_PEER_PATH);
    ASSERT_FALSE(code.empty());
    for (const std::string& segment : FrameSegmentsIn(text, CRASH_PEER_PATH)) EXPECT_EQ(segment, code) << text;
    if (c.signal != SIGABRT) {
      const std::string fault = text.substr(text.find("Fault address:"), text.find("\r\n", text.find("Fault address:")) - text.find("Fault address:"));
      EXPECT_NE(fault.find(CRASH_PEER_PATH), std::string::npos) << fault;
    }

    // The dump: none among the logs a report collects, one of the program's own in the
    // dump folder, private, bounded, whose crashed thread names the faulting function.
    EXPECT_TRUE(ReportFiles(logFolder, ".dmp").empty());
    const std::vector<std::string> dumps = FilesIn(m_dir / "Dump");
    ASSERT_EQ(dumps.size(), 1u);
    struct stat info {};
    ASSERT_EQ(stat(dumps[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_LT(info.st_size, 8 << 20);
    platform::MiniDumpView view;
    std::string why;
    ASSERT_TRUE(platform::ReadMiniDump(dumps[0], &view, &why)) << why;
    EXPECT_EQ(view.signal, uint32_t(c.signal));
    ASSERT_FALSE(view.threads.empty());
    ASSERT_TRUE(view.threads[0].crashed);
    const std::string described = platform::FormatMiniDump(view);
    std::string crashed;
    for (const platform::MiniDumpFrame& frame : view.threads[0].frames) crashed += frame.function + "\n";
    EXPECT_NE(crashed.find(c.function), std::string::npos) << described;
    EXPECT_NE(crashed.find("main"), std::string::npos) << described;
    EXPECT_TRUE(FilesIn(m_dir / "Dump").size() == 1) << "no full core unless asked for";
    testsupport::Shell("rm -rf '" + m_dir / "Dump" + "'");
  }
}

// A full core only when asked for, beside the dump and never among the logs.
TEST_F(CrashingChild, AFullCoreIsWrittenOnlyWhenAskedFor) {
  if (!HaveGdb()) GTEST_SKIP() << "gdb is not installed: no core";
  setenv("CRASH_PEER_FULL_CORE", "1", 1);
  const Crash crash = Run("null", false, LogFolder(), "-");
  unsetenv("CRASH_PEER_FULL_CORE");
  EXPECT_EQ(crash.status, 128 + SIGSEGV);
  const std::vector<std::string> dumps = FilesIn(m_dir / "Dump");
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0].substr(dumps[0].size() - 5), ".core");
  EXPECT_EQ(dumps[1].substr(dumps[1].size() - 4), ".dmp");
  EXPECT_TRUE(ReportFiles(LogFolder(), ".core").empty());
  const std::string backtrace =
      testsupport::ShellOutput("gdb -batch -nx -ex bt " + std::string(CRASH_PEER_PATH) + " " + dumps[0] + " 2>&1");
  EXPECT_NE(backtrace.find("CrashByNullWrite"), std::string::npos) << backtrace;
}

// The dump folder keeps the last five: older ones go when the folder is set, at start.
TEST(CrashDumpFolder, KeepsTheLastFive) {
  TempDir dir;
  testsupport::Shell("mkdir -p '" + dir / "Dump" + "'");
  for (int i = 0; i < 7; ++i) testsupport::WriteFile(dir / ("Dump/Corvalink-2026-01-0" + std::to_string(i + 1) + "-00-00-00.dmp"), "d");
  testsupport::WriteFile(dir / "Dump/notes.txt", "kept");
  crashfilter::InstallCrashFilter();
  crashfilter::SetCrashDumpFolder(dir / "Dump");
  crashfilter::RemoveCrashFilter();
  std::vector<std::string> left;
  for (const std::string& file : FilesIn(dir / "Dump")) left.push_back(file.substr(file.rfind('/') + 1));
  EXPECT_EQ(left, (std::vector<std::string>{"Corvalink-2026-01-04-00-00-00.dmp", "Corvalink-2026-01-05-00-00-00.dmp",
                                            "Corvalink-2026-01-06-00-00-00.dmp", "Corvalink-2026-01-07-00-00-00.dmp",
                                            "notes.txt"}));
}

TEST_F(CrashingChild, TwoCrashesInOneSecondAppendToOneReport) {
  // Two children crash at once; when they straddle a second, try again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string logFolder = m_dir / ("Log-" + std::to_string(attempt));
    {
      ChildProcess first({CRASH_PEER_PATH, "null", logFolder, "0", "-", m_dir / "p1"}, "");
      ChildProcess second({CRASH_PEER_PATH, "null", logFolder, "0", "-", m_dir / "p2"}, "");
      EXPECT_EQ(first.Wait(kCrashWaitMs), 128 + SIGSEGV);
      EXPECT_EQ(second.Wait(kCrashWaitMs), 128 + SIGSEGV);
    }
    const std::vector<std::string> reports = ReportFiles(logFolder, ".RPT");
    if (reports.size() != 1) continue;
    const std::string text = ReadUtf16(reports[0]);
    EXPECT_EQ(Count(text, "Exception code: C0000005 ACCESS_VIOLATION\r\n"), 2u) << text;
    EXPECT_EQ(Count(text, "Call stack:"), 2u);
    return;
  }
  FAIL() << "no two crashes fell in one second in three attempts";
}

TEST_F(CrashingChild, AFolderThatCannotBeMadeSkipsTheReportAndStillStartsTheCommand) {
  testsupport::WriteFile(m_dir / "file", "not a folder");
  const Crash crash = Run("null", false, m_dir / "file/Log", KQREPORT_PATH);
  EXPECT_EQ(crash.status, 128 + SIGSEGV);
  EXPECT_TRUE(ReportFiles(m_dir / "file/Log", ".RPT").empty());
  EXPECT_EQ(crash.reported, crash.prepared);
  EXPECT_FALSE(crash.prepared.empty());
}

TEST_F(CrashingChild, WithoutACommandNothingIsStarted) {
  const Crash crash = Run("null", false, LogFolder(), "-");
  EXPECT_EQ(crash.status, 128 + SIGSEGV);
  EXPECT_EQ(ReportFiles(LogFolder(), ".RPT").size(), 1u);
  EXPECT_EQ(crash.reported, "");
}

// The second thread to fault waits for the first one's report, which ends the process:
// one report, one report program, death by the signal.
TEST_F(CrashingChild, TwoThreadsFaultingAtOnceLeaveOneReport) {
  const Crash crash = Run("threads", false, LogFolder(), KQREPORT_PATH);
  EXPECT_EQ(crash.status, 128 + SIGSEGV);
  const std::vector<std::string> reports = ReportFiles(LogFolder(), ".RPT");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Count(ReadUtf16(reports[0]), "Exception code: C0000005 ACCESS_VIOLATION\r\n"), 1u);
  EXPECT_EQ(crash.reported, crash.prepared);
}

// A fault while the crash is being reported ends the process with a signal status
// instead of waiting for a report that will never finish.
TEST_F(CrashingChild, AFaultInsideTheCrashPathEndsTheProcess) {
  const struct {
    const char* mode;
    int signal;
  } cases[] = {{"nested-null", SIGSEGV}, {"nested-abort", SIGABRT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const Crash crash = Run(c.mode, true, m_dir / (std::string("Log-") + c.mode), "-");
    EXPECT_EQ(crash.status, 128 + c.signal);
  }
}

TEST(CrashBaseName, IsTheFileNameWithoutItsLastExtension) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"/opt/corvalink/Corvalink", "Corvalink"},
      {"/opt/corvalink/Corvalink.exe", "Corvalink"},
      {"/opt/a.b/archive.tar.gz", "archive.tar"},
      {"Corvalink.exe", "Exception"},
      {"", "Exception"},
  };
  for (const auto& c : cases) EXPECT_EQ(crashfilter::CrashBaseName(c.path), c.base) << c.path;
}

// The dead-lock report, in this process: a core of the running process, no text report
// (there is no fault to describe), and the dead-lock command.
TEST(DeadLockReport, WritesACoreOfTheRunningProcessAndStartsItsCommand) {
  TempDir dir;
  crashfilter::InstallCrashFilter();
  crashfilter::SetCrashLogFolder(dir / "Log");
  crashfilter::SetCrashDumpFolder(dir / "Dump");
  const std::string reportOut = dir / "report";
  setenv("KQREPORT_OUTPUT", reportOut.c_str(), 1);

  EXPECT_FALSE(crashfilter::WriteCrashReport(std::vector<std::string>{})) << "an empty command starts nothing";
  ASSERT_TRUE(crashfilter::WriteCrashReport({KQREPORT_PATH, "deadlock", "a value; with \"quotes\""}));
  EXPECT_TRUE(testsupport::WaitForFileText(reportOut, "deadlock\na value; with \"quotes\"\n", 10 * 1000));
  EXPECT_TRUE(ReportFiles(dir / "Log", ".RPT").empty());
  crashfilter::RemoveCrashFilter();

  EXPECT_TRUE(ReportFiles(dir / "Log", ".dmp").empty());
  const std::vector<std::string> dumps = FilesIn(crashfilter::CrashDumpFolder());
  ASSERT_FALSE(dumps.empty());
  platform::MiniDumpView view;
  std::string why;
  ASSERT_TRUE(platform::ReadMiniDump(dumps.back(), &view, &why)) << why;
  EXPECT_EQ(view.signal, 0u);
  ASSERT_FALSE(view.threads.empty());
  EXPECT_FALSE(view.threads[0].crashed);
  EXPECT_NE(platform::FormatMiniDump(view).find("WriteMiniDumpFile"), std::string::npos) << platform::FormatMiniDump(view);
}

// The crash path as the handler runs it, in this process with a context of its own:
// the text report, the core and the command, without one allocation.
TEST(DeadLockReport, TheCrashPathAllocatesNothing) {
  TempDir dir;
  crashfilter::InstallCrashFilter();
  crashfilter::SetCrashLogFolder(dir / "Log");
  crashfilter::SetCrashDumpFolder(dir / "Dump");
  const std::string reportOut = dir / "report";
  setenv("KQREPORT_OUTPUT", reportOut.c_str(), 1);
  // Texts a server chose (room and user names) reach the program as they are: no shell
  // sees them.
  const std::string owned = dir / "owned";
  const std::vector<std::string> values = {"crash", "Room \"Blue\" \"--upload=x\"", "$(touch " + owned + ")",
                                           "; touch " + owned, "`touch " + owned + "`", "it's"};
  std::vector<std::string> command{KQREPORT_PATH};
  command.insert(command.end(), values.begin(), values.end());
  ASSERT_TRUE(crashfilter::SetCrashCommand(command));
  ucontext_t context{};
  ASSERT_EQ(getcontext(&context), 0);
  siginfo_t info{};
  info.si_signo = SIGSEGV;
  info.si_code = SEGV_MAPERR;
  const winport::CrashSignal crash{SIGSEGV, &info, &context};

  testsupport::AllocationCount allocations;
  EXPECT_TRUE(crashfilter::WriteCrashReport(nullptr, &crash));
  EXPECT_EQ(allocations.Made(), 0u);
  crashfilter::SetCrashCommand({});
  crashfilter::RemoveCrashFilter();

  std::string expected;
  for (const std::string& value : values) expected += value + "\n";
  EXPECT_TRUE(testsupport::WaitForFileText(reportOut, expected, 10 * 1000));
  EXPECT_EQ(ReadFile(reportOut), expected);
  EXPECT_NE(access(owned.c_str(), F_OK), 0) << "a value ran as a command";
  const std::vector<std::string> reports = ReportFiles(dir / "Log", ".RPT");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(ReadUtf16(reports[0]).find("Exception code: C0000005 ACCESS_VIOLATION\r\n"), std::string::npos);
  EXPECT_TRUE(ReportFiles(dir / "Log", ".dmp").empty());
  EXPECT_EQ(FilesIn(dir / "Dump").size(), 1u) << "the dump, written without allocating too";
}

__attribute__((noinline)) void FirstCaller() { asm volatile(""); }
__attribute__((noinline)) void SecondCaller() { asm volatile(""); }
__attribute__((noinline)) void SavedRegisterCode() { asm volatile(""); }

// A stack above code without frame pointers: a saved register pair that looks like a
// frame (a stack address, then a code address) lies below the real chain of two frames.
// The walk resumes at the real chain, not at the first look-alike.
TEST(CrashStackWalk, ResumesAtTheChainThatRunsThroughCode) {
  static uint64_t stack[8192];
  const auto at = [](size_t index) { return uint64_t(reinterpret_cast<uintptr_t>(&stack[index])); };
  const auto code = [](void (*function)()) { return uint64_t(reinterpret_cast<uintptr_t>(function)); };
  stack[4] = at(10), stack[5] = code(SavedRegisterCode), stack[10] = 1;
  stack[20] = at(30), stack[21] = code(FirstCaller);
  stack[30] = at(40), stack[31] = code(SecondCaller);
  winport::RefreshCrashHandler();
  winport::CrashFrame frames[8];
  const size_t count = winport::WalkCrashFrames(code(FirstCaller), 1, at(0), frames, 8);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(frames[1].address, code(FirstCaller));
  EXPECT_EQ(frames[1].frame, at(30));
  EXPECT_EQ(frames[2].address, code(SecondCaller));
}

// A report program that is not there is not reported as started, from the crash path
// as from the dead-lock report.
TEST(CrashCommand, AMissingProgramIsNotReportedAsStarted) {
  TempDir dir;
  crashfilter::InstallCrashFilter();
  crashfilter::SetCrashLogFolder(dir / "Log");
  crashfilter::SetCrashDumpFolder(dir / "Dump");
  const std::string missing = dir / "no-such-program";
  const char* const command[] = {missing.c_str(), "crash", nullptr};
  EXPECT_FALSE(crashfilter::WriteCrashReport(command, nullptr)) << "from the crash path";
  EXPECT_FALSE(crashfilter::WriteCrashReport(std::vector<std::string>{missing, "deadlock"})) << "dead-lock report";
  const char* const present[] = {"/bin/true", nullptr};
  EXPECT_TRUE(crashfilter::WriteCrashReport(present, nullptr));
  crashfilter::RemoveCrashFilter();
}

}  // namespace

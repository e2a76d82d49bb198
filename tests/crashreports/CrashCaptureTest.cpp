// A child that dereferences null leaves a pending report; the next start renders it,
// with the signal, the fault address and the crashing function named through libdw and
// the crash time moved to local time, stores it in CrashReporter/ and purges it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crash/CrashText.h"
#include "platform/crash/PendingCrash.h"
#include "platform/foundation/NSDate.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZoneAndClock.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/shell/CrashReports.h"
#include "ui/foundation/support/UiLog.h"

namespace {

using testsupport::ReadFile;

class CrashCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_data);
    SetUiLogCallback([this](const std::string& line) { m_log.push_back(line); });
  }
  void TearDown() override { SetUiLogCallback(nullptr); }

  // Runs the crashing child against the reports' pending path; its exit code.
  int CrashChild(const shell::CrashReports& reports, const std::string& mode = "") {
    std::vector<std::string> argv = {CRASH_CHILD_PATH, reports.pendingPath()};
    if (!mode.empty()) argv.push_back(mode);
    testsupport::ChildProcess child(argv, m_dir / "child.out");
    return child.Wait(30000);
  }

  bool Logged(const std::string& text) const {
    for (const std::string& line : m_log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  testsupport::TempDir m_dir;
  const std::string m_data = m_dir / "data/";
  std::vector<std::string> m_log;
};

TEST_F(CrashCapture, RenderedReportNamesSignalAddressAndFunction) {
  testsupport::ZoneScope zone("Asia/Kolkata");  // +05:30: a rewritten date differs from UTC
  shell::CrashReports reports(m_data);
  ASSERT_EQ(CrashChild(reports), 128 + SIGSEGV) << ReadFile(m_dir / "child.out");
  const auto pending = platform::ParsePendingCrash(ReadFile(reports.pendingPath()));
  ASSERT_TRUE(pending) << "the handler left no readable report";

  const std::string stored = reports.handlePendingReport();
  ASSERT_FALSE(stored.empty());
  EXPECT_FALSE(std::filesystem::exists(reports.pendingPath())) << "the pending report is purged";
  EXPECT_EQ(std::filesystem::path(stored).parent_path(), std::filesystem::path(m_data + "CrashReporter"));
  EXPECT_EQ(std::filesystem::path(stored).extension(), ".crash");
  struct stat info {};
  ASSERT_EQ(stat(stored.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string text = ReadFile(stored);
  EXPECT_NE(text.find("Exception Type:  SIGSEGV"), std::string::npos) << text;
  EXPECT_NE(text.find("SEGV_MAPERR at 0x0000000000000000"), std::string::npos) << text;
  EXPECT_NE(text.find("CrashChildDereferenceNull"), std::string::npos) << text;
  EXPECT_NE(text.find("main"), std::string::npos) << "the caller's frame is named too\n" << text;

  const size_t label = text.find("Date/Time");
  ASSERT_NE(label, std::string::npos);
  const std::string shown = text.substr(label + 17, 25);
  const std::string expected =
      GlobalMethods::getNowDateFromatGMTDate(NSDate(double(pending->time)))->description();
  EXPECT_EQ(shown, expected);
  EXPECT_NE(shown, platform::CrashDateText(pending->time)) << "the date is rewritten, not left in UTC";

  EXPECT_TRUE(Logged("Crashed with signal SIGSEGV (code SEGV_MAPERR, address=0x0)"));
  EXPECT_TRUE(Logged("Crashed on "));
  EXPECT_TRUE(reports.handlePendingReport().empty()) << "a purged report is not handled twice";
}

// A fault on a second thread, and the main thread's or a second thread's stack running
// out (the handler then runs on that thread's alternate stack), each leave a report
// naming the crashing function.
TEST_F(CrashCapture, ThreadsAndStackOverflowLeaveReports) {
  for (const char* mode : {"thread", "overflow", "thread-overflow"}) {
    SCOPED_TRACE(mode);
    shell::CrashReports reports(m_data);
    ASSERT_EQ(CrashChild(reports, mode), 128 + SIGSEGV) << ReadFile(m_dir / "child.out");
    ASSERT_TRUE(std::filesystem::exists(reports.pendingPath())) << "the handler left no report";
    const auto pending = platform::ParsePendingCrash(ReadFile(reports.pendingPath()));
    ASSERT_TRUE(pending) << "the report does not parse";
    EXPECT_EQ(pending->signal, SIGSEGV);
    const std::string stored = reports.handlePendingReport();
    ASSERT_FALSE(stored.empty());
    const std::string text = ReadFile(stored);
    const char* function =
        std::string(mode).find("overflow") != std::string::npos ? "CrashChildRecurse" : "CrashChildDereferenceNull";
    EXPECT_NE(text.find(function), std::string::npos) << text.substr(0, 2000);
    if (std::string(mode) != "overflow") {
      EXPECT_NE(pending->thread, pending->pid) << "the crashing thread, not the main one";
    }
  }
}

// With capture on, 10,000 short threads ending every way a thread ends (returning,
// pthread_exit, cancelled, std::thread, detached) each get a signal stack, end as they
// would without one, and give it back: the address space does not grow with them.
TEST_F(CrashCapture, ThreadsGiveTheirSignalStacksBack) {
  shell::CrashReports reports(m_data);
  EXPECT_EQ(CrashChild(reports, "churn"), 0) << ReadFile(m_dir / "child.out");
  EXPECT_FALSE(std::filesystem::exists(reports.pendingPath()));
}

TEST_F(CrashCapture, DamagedPendingReportIsLoggedAndPurged) {
  shell::CrashReports reports(m_data);
  testsupport::WriteFile(reports.pendingPath(), "corva-pending-crash 1\nsignal nine\n");
  EXPECT_TRUE(reports.handlePendingReport().empty());
  EXPECT_TRUE(Logged("Could not parse crash report"));
  EXPECT_FALSE(std::filesystem::exists(reports.pendingPath()));
  EXPECT_TRUE(reports.crashDir().empty());
}

// Only the line labelled "Date/Time:" is rewritten, even when the program's path holds
// the same label.
TEST_F(CrashCapture, OnlyTheDateLineIsRewritten) {
  testsupport::ZoneScope zone("Asia/Kolkata");
  shell::CrashReports reports(m_data);
  const std::string path = "/opt/x Date/Time:       2001-02-03 04:05:06 +0000/prog";
  testsupport::WriteFile(reports.pendingPath(),
                         "corva-pending-crash 1\nsignal 11\ncode 1\naddress 0x10\nthread 7\npid 7\ntime 1766000000\n"
                         "path " + path + "\nmaps\n");
  const std::string stored = reports.handlePendingReport();
  ASSERT_FALSE(stored.empty());
  const std::string text = ReadFile(stored);
  EXPECT_NE(text.find("Path:            " + path + "\n"), std::string::npos) << text;
  const std::string expected = GlobalMethods::getNowDateFromatGMTDate(NSDate(1766000000.0))->description();
  EXPECT_NE(text.find("\nDate/Time:       " + expected + "\n"), std::string::npos) << text;
}

}  // namespace

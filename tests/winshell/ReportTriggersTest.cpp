// The shell's reports: one log upload at a time and its end through message 6030, the
// dead-lock report reusing the crash command prepared for the last meeting, the product
// log and manual reports started with the cursor position, and a whole log upload into
// a vsftpd of the test's own. No log line carries the FTP password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/charset.h"
#include "base/log/FileLogWriter.h"
#include "tests/support/FtpServer.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TempDir.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "tests/winshell/ShellKit.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingManagerComponent.h"
#include "windows/client/shell/ReportCommand.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;
// An unusual text, so finding it in a log line can hardly be chance. The fixture hands it out as
// the FTP password.
constexpr char kPassword[] = "pw-secret-77";

// The meeting manager's report settings and the reports it is handed.
class ReportingManager final : public meetingmanager::IMeetingManager {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are constant because the object is a member of the fixture: a Release must not
  // delete it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  bool GetReportSettings(FourStringRecord* target) override {
    *target = settings;
    return true;
  }
  // Keeps a copy of the whole record, so a test can look at it after the call has returned, and
  // keeps report1, the upload path, separately for the tests that need nothing else.
  void Report(const meetingmanager::MeetingReportRecord* record) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_uploadPaths.push_back(record->report1);
    m_records.push_back(*record);
  }
  void UnInit() override {}
  void Stop() override {}
  // Returns a copy made under the lock, so the caller can walk through it while another report
  // comes in.
  std::vector<std::wstring> UploadPaths() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_uploadPaths;
  }
  std::vector<meetingmanager::MeetingReportRecord> Records() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_records;
  }
  FourStringRecord settings;

 private:
  // Guards the two lists. The settings are outside it, so a test sets them before it asks for a
  // report.
  std::mutex m_lock;
  std::vector<std::wstring> m_uploadPaths;
  std::vector<meetingmanager::MeetingReportRecord> m_records;
};

// "KQNotify.Report.Log.Result" and "KQNotify.Online.Service" as the modules see them.
class ResultRecorder final : public uiframework::KQNotificationObserver {
 public:
  // Tells the two notifications apart by the type of their parameter, not by name: a BoolParam
  // becomes "result true" or "result false", a TextParam becomes "online " and its text. A notice
  // with neither type leaves no entry.
  void OnNotification(uiframework::KQNotice* notice) override {
    std::lock_guard<std::mutex> hold(m_lock);
    if (auto* result = dynamic_cast<uiframework::BoolParam*>(notice->param))
      m_seen.push_back(result->Get<0>() ? "result true" : "result false");
    if (auto* text = dynamic_cast<uiframework::TextParam*>(notice->param))
      m_seen.push_back("online " + WBASELIB::WideToUtf8String(text->Get<0>().c_str()));
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_seen.clear();
  }
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_seen;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_seen;
};

// $TMPDIR for one test: where the shell makes its report folder.
class TempFolderVariable {
 public:
  // Remembers the old value before overwriting it. Instances may be nested: the inner one puts
  // back the folder of the outer one when its scope ends.
  explicit TempFolderVariable(const std::string& value) {
    if (const char* old = std::getenv("TMPDIR")) m_old = old;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~TempFolderVariable() {
    // An empty saved text stands for "was not set", so the variable is removed again instead of
    // being left as an empty string.
    if (m_old.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", m_old.c_str(), 1);
  }

 private:
  std::string m_old;
};

// Puts a recording meeting manager, a result observer and a log recorder around the shell. A test
// asks for a report, pumps the loop and then compares what each of them saw.
class ReportTriggers : public ShellFixture {
 protected:
  void SetUp() override {
    // The base class goes first, since the shell and its notification centers are used right
    // below.
    ShellFixture::SetUp();
    uiframework::KQNotificationCenter* module = ModuleInterface(KQAppNotificationCenter::kOtherModule);
    module->AddObserver(&results, L"KQNotify.Report.Log.Result");
    module->AddObserver(&results, L"KQNotify.Online.Service");
    // Work folders are made inside the test's own folder, so they disappear with it and a test can
    // make their creation fail.
    shell->ReportLogWorker().SetTempRoot(m_dir / "work");
    shell->ReportLogWorker().SetTimeoutMs(20000);
    // The default address is on the loopback interface, so a test that sets no server of its own
    // reaches no other machine.
    manager.settings = {"ftp://127.0.0.1:1", "reports", "ftp-user-9", kPassword};
  }
  void TearDown() override {
    // Ends an upload that a test left running, for example one held by a silent server, before the
    // base class takes the shell down.
    if (shell) shell->StopReportLog();
    ShellFixture::TearDown();
  }
  // Delivers the upload's end message by hand, in place of the worker, and settles so that
  // notifications posted by the handler have arrived when the caller checks.
  void Send6030(uintptr_t wParam) {
    ASSERT_TRUE(shell->Window().Send(MSG_APP_REPORT_LOG_RESULT, wParam, 0));
    Settle();
  }
  // Pumps until a result was posted (bounded).
  bool WaitForResult(int seconds) {
    // One second is 200 slices of 5 ms, so WaitForResult(20) pumps at most 4000 slices. The loop
    // must be pumped here because the worker's end reaches the shell as a message.
    for (int slice = 0; slice < seconds * 200; ++slice) {
      loop.PumpFor(5);
      for (const std::string& seen : results.Seen())
        if (seen.rfind("result", 0) == 0) return true;
    }
    return false;
  }
  // The last such line.
  std::string LogLineAfter(const std::string& prefix) {
    // Later matches overwrite earlier ones. The prefix is cut off, so lines written under
    // different prefixes can be compared by their values; no match gives an empty string.
    std::string found;
    for (const std::string& line : log.Lines())
      if (line.rfind(prefix, 0) == 0) found = line.substr(prefix.size());
    return found;
  }
  void ExpectNoPasswordLogged() {
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  }

  // The order of these members matters: m_tmp takes its path from m_dir, and meeting takes the
  // address of manager. Destruction runs backwards, so TMPDIR is restored before the folder is
  // removed.
  testsupport::TempDir m_dir;
  TempFolderVariable m_tmp{m_dir.path()};
  wincoretest::ClientLogRecorder log;
  ResultRecorder results;
  ReportingManager manager;
  FakeMeeting meeting{nullptr, &manager};
};

// The state under test is "idle" or "running". A request leaves idle, the first valid end message
// returns to it and posts one result, and whatever arrives while idle posts nothing.
TEST_F(ReportTriggers, OneUploadAtATimeAndOnlyItsFirstEndCounts) {
  testsupport::SilentListener silent;  // holds the upload until it is stopped
  ASSERT_NE(silent.Port(), 0);
  manager.settings.first = "ftp://127.0.0.1:" + std::to_string(silent.Port());
  ASSERT_TRUE(shell->ReportLog(&meeting));
  EXPECT_FALSE(shell->ReportLogIdle());
  EXPECT_EQ(manager.UploadPaths().size(), 1u);

  // A second request while it runs: answered true, nothing started, nothing posted.
  uiframework::KQNotificationCenter* front = ModuleInterface(KQAppNotificationCenter::kFrontFrame);
  // With false as second value the product log request takes the log upload path; with true it
  // starts the report program, as a later test shows.
  uiframework::ProductLogParam request(&meeting, false, "");
  front->PostNotification(L"KQNotify.Post.ProductLog", &request);
  Settle();
  // True here means that an upload is under way, not that a new one began, so the unchanged count
  // of reports is what proves that nothing started.
  EXPECT_TRUE(shell->ReportLog(&meeting));
  EXPECT_EQ(manager.UploadPaths().size(), 1u);
  EXPECT_TRUE(results.Seen().empty());

  Send6030(3);
  EXPECT_FALSE(shell->ReportLogIdle()) << "wParam 3 is no end";
  EXPECT_TRUE(results.Seen().empty());

  // 2 is an end with success: the upload becomes idle and the observers get a single true.
  Send6030(2);
  EXPECT_TRUE(shell->ReportLogIdle());
  EXPECT_EQ(results.Seen(), std::vector<std::string>{"result true"});

  // The stopped worker's own end, and a repeated one, find the upload idle already.
  Send6030(2);
  Send6030(1);
  // Gives the worker, stopped by the first end, time to post its own message before the list is
  // compared again.
  loop.PumpFor(50);
  Settle();
  EXPECT_EQ(results.Seen(), std::vector<std::string>{"result true"});
  ExpectNoPasswordLogged();
}

// A failure before the worker starts is reported in two ways: ReportLog returns false and the
// modules get "result false", so a user interface waiting for the notification is not left
// waiting.
TEST_F(ReportTriggers, AFailureOnTheWayPostsFalseAtOnceAndLeavesTheUploadIdle) {
  const std::string notAFolder = m_dir / "file";
  testsupport::WriteFile(notAFolder, "x");
  // TMPDIR now names a regular file, so the report folder cannot be made below it. The fixture's
  // folder is put back at the end of the test.
  TempFolderVariable tmp(notAFolder);
  EXPECT_FALSE(shell->ReportLog(&meeting));
  EXPECT_TRUE(shell->ReportLogIdle());
  Settle();
  EXPECT_EQ(results.Seen(), std::vector<std::string>{"result false"});
}

TEST_F(ReportTriggers, AFailedReportBuilderPostsFalseAtOnceAndStartsNothing) {
  int builds = 0;
  shell->SetManualReportBuilder([&](meetingcore::IMeetingApplication*, ReportLogRecord*, std::wstring*, std::wstring*,
                                    std::wstring*) {
    // Counting the calls shows that the request reached the builder and was not turned away
    // earlier; returning 0 is the builder's failure.
    ++builds;
    return 0;
  });
  // Asked by a module, as the user interface does.
  uiframework::ProductLogParam request(&meeting, false, "");
  ModuleInterface(KQAppNotificationCenter::kFrontFrame)->PostNotification(L"KQNotify.Post.ProductLog", &request);
  Settle();
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(shell->ReportLogIdle());
  EXPECT_EQ(results.Seen(), std::vector<std::string>{"result false"});
  EXPECT_TRUE(manager.UploadPaths().empty()) << "the meeting manager hears of no report";
  EXPECT_FALSE(shell->ReportLogWorker().IsRunning());
  // TMPDIR is this folder, and a report folder has a brace in its name, so a name with '{' would
  // be a folder left behind.
  for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.path()))
    EXPECT_EQ(entry.path().filename().string().find('{'), std::string::npos) << "no report folder: " << entry.path();

  // Idle again: the next request builds and starts.
  shell->SetManualReportBuilder(nullptr);
  testsupport::SilentListener silent;
  manager.settings.first = "ftp://127.0.0.1:" + std::to_string(silent.Port());
  // A failed build must not leave the upload marked as running, or this request would be answered
  // without starting anything.
  EXPECT_TRUE(shell->ReportLog(&meeting));
  EXPECT_FALSE(shell->ReportLogIdle());
}

TEST_F(ReportTriggers, AWorkFolderThatCannotBeMadeEndsTheUploadWithFalse) {
  testsupport::WriteFile(m_dir / "plain-file", "x");
  // The work root lies below a regular file, so making it fails. Unlike an unusable TMPDIR, this
  // is noticed in the worker after ReportLog has already returned true, and the result comes
  // through the message loop.
  shell->ReportLogWorker().SetTempRoot(m_dir / "plain-file/work");
  ASSERT_TRUE(shell->ReportLog(&meeting)) << "the worker started; it fails on its own thread";
  ASSERT_TRUE(WaitForResult(20));
  EXPECT_EQ(results.Seen(), std::vector<std::string>{"result false"});
  EXPECT_TRUE(shell->ReportLogIdle());
}

// The command is prepared while things still work and reused in a dead lock. Preparing it again
// for a meeting replaces the earlier one, so the report carries the meeting's account and not the
// one made without a meeting.
TEST_F(ReportTriggers, ADeadLockReportUsesTheCrashCommandOfTheLastMeetingStart) {
  std::vector<std::string> reported;
  shell->SetDeadLockReporter([&](const std::vector<std::string>& argv) { reported = argv; });
  ASSERT_TRUE(shell->UpdateCrashAutoReportCmd(nullptr));
  ASSERT_TRUE(shell->UpdateCrashAutoReportCmd(&meeting));
  shell->ReportDeadLock(&meeting);
  // The program's path comes first and the fifteen values follow, so value n is at n + 1: the
  // account (6) at 7, the password (7) at 8, the kind (14) at 15.
  ASSERT_EQ(reported.size(), 16u);
  EXPECT_EQ(reported[7], "ftp-user-9") << "the meeting's FTP account";
  // What stands at the password's place is the path of a file holding the password and a newline,
  // so the password itself is not on the command line.
  EXPECT_EQ(testsupport::ReadFile(reported[8]), std::string(kPassword) + "\n")
      << "the program itself gets the password, through a file: " << reported[8];
  EXPECT_EQ(reported[15], "2") << "the crash command, not a new one";
  const std::string prepared = LogLineAfter("KQApp::UpdateCrashAutoReportCmd:");
  EXPECT_NE(prepared.find("ftp-user-9 ******"), std::string::npos) << prepared;
  // The report id is part of the values, so equal lines mean that the prepared command was reused
  // and not built a second time.
  EXPECT_EQ(LogLineAfter("KQApp::ReportDeadLock:"), prepared) << "same report id and values";
  ExpectNoPasswordLogged();
}

// Without an earlier UpdateCrashAutoReportCmd the command is built on the spot, and its kind is
// then 3 for a dead lock instead of 2 for a crash.
TEST_F(ReportTriggers, ADeadLockReportWithoutAPreparedCommandBuildsItsOwn) {
  std::vector<std::string> reported;
  shell->SetDeadLockReporter([&](const std::vector<std::string>& argv) { reported = argv; });
  shell->ReportDeadLock(&meeting);
  ASSERT_EQ(reported.size(), 16u);
  EXPECT_EQ(reported[15], "3");
}

TEST_F(ReportTriggers, ProductLogAndManualReportsStartTheProgramWithTheCursorPosition) {
  std::vector<std::vector<std::string>> started;
  // Collects the command lines in place of starting the program.
  shell->SetReportStarter([&](const std::vector<std::string>& argv) { started.push_back(argv); });
  uiframework::KQNotificationCenter* front = ModuleInterface(KQAppNotificationCenter::kFrontFrame);
  uiframework::ProductLogParam productLog(&meeting, true, "");
  front->PostNotification(L"KQNotify.Post.ProductLog", &productLog);
  uiframework::MeetingParam manual(&meeting);
  front->PostNotification(L"KQNotify.Show.ManualReport", &manual);
  Settle();
  ASSERT_EQ(started.size(), 2u);
  // 18 is the program, its fifteen values and two more for the cursor's x and y.
  EXPECT_EQ(started[0].size(), 18u);
  EXPECT_EQ(started[0][15], "5");
  // The first start is the product log with kind 5, the second the manual report with kind 7; the
  // requests are handled in the order they were posted.
  EXPECT_EQ(started[1][15], "7");
  EXPECT_EQ(std::vector<std::string>(started[1].end() - 2, started[1].end()), (std::vector<std::string>{"0", "0"}));
  const std::vector<std::wstring> reports = manager.UploadPaths();
  ASSERT_EQ(reports.size(), 1u) << "only the product log is told to the meeting manager";
  EXPECT_NE(reports[0].find(L"/manual/"), std::wstring::npos);
  const std::vector<std::string> seen = results.Seen();
  // Of the two reports just one posts a notification: the kind 7 report tells the modules its
  // upload path, recognisable by the "onlineservice" folder.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("online reports/"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("/onlineservice/"), std::string::npos) << seen[0];
  ExpectNoPasswordLogged();
}

// Login and room data are written into a real meeting configuration, and the record handed to the
// meeting manager must repeat them. A second report from a meeting without a data container shows
// the empty values.
TEST_F(ReportTriggers, TheMeetingReportCarriesTheMeetingsLoginAndRoom) {
  meetingcore::MeetingDataContainer data;
  data.Init(nullptr, nullptr);  // its configuration; no pump, so no sessions
  ASSERT_NE(data.GetMeetingConfig(), nullptr);
  meetingcore::LoginParam login;
  login.account_type = 1;
  login.user_name = L"alice";
  login.room_id = 801;
  login.room_node_id = "node-7";
  data.GetMeetingConfig()->WriteLoginParam(login);
  meetingcore::RoomInfo room;
  room.dwRoomID = 801;
  room.dwRoomUserID = 4242;
  data.GetMeetingConfig()->WriteRoomInfo(room);
  FakeMeeting inRoom(nullptr, &manager, &data);
  // An empty starter keeps the report program from being launched; the test needs just the record.
  shell->SetReportStarter([](const std::vector<std::string>&) {});

  shell->ReportProductLog(&inRoom);
  shell->ReportProductLog(&meeting);  // no data container: the meeting's fields stay empty
  const std::vector<meetingmanager::MeetingReportRecord> records = manager.Records();
  ASSERT_EQ(records.size(), 2u);
  const meetingmanager::MeetingReportRecord& told = records[0];
  EXPECT_EQ(told.flag, 1);
  EXPECT_EQ(told.name, L"alice");
  EXPECT_EQ(told.number, 801);
  EXPECT_EQ(told.text, L"node-7");
  // The user's id within the room, told apart from the room id by its value: 4242 against 801.
  EXPECT_EQ(told.number2, 4242);
  EXPECT_EQ(told.constantOne, 1);
  EXPECT_NE(told.report1.find(L"/manual/"), std::wstring::npos);
  EXPECT_FALSE(told.report2.empty());
  EXPECT_FALSE(told.report3.empty());
  EXPECT_EQ(records[1].flag, 0);
  EXPECT_EQ(records[1].name, L"");
  EXPECT_EQ(records[1].number2, 0);
}

// A report server without TLS gets no account in clear unless the product's setting
// names it as plain.
TEST_F(ReportTriggers, APlainReportServerIsRefusedUnlessASettingNamesItPlain) {
  testsupport::TempDir serverDir;
  std::string why;
  // The last argument chooses TLS: false here gives a plain server, the upload test below asks for
  // true.
  auto server = testsupport::FtpServer::Start(serverDir, &why, false);
  // The server is an external program. Where it cannot be started the test is skipped with the
  // reason, not failed.
  if (!server) GTEST_SKIP() << why;
  manager.settings = {"ftp://" + server->host(), "reports", server->user(), server->password()};
  meetingcore::AppConfig& config = meetingcore::KQApplication::GetInstance()->Config();
  // Data folder and custom parameters belong to the process-wide configuration, which this fixture
  // does not save, so the test keeps the old folder and sets everything back itself.
  const std::wstring oldData = config.GetDataFolder();
  config.SetDataFolder(WBASELIB::Utf8ToWideString(m_dir / "data").c_str());
  fs::create_directories(m_dir / "data/log");
  const struct {
    const wchar_t* plainHost;
    // Naming another host does not help: the setting has to match the host of the report address.
    const char* result;
  } cases[] = {{L"", "result false"}, {L"other.example", "result false"}, {L"127.0.0.1", "result true"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WBASELIB::WideToUtf8String(c.plainHost));
    config.SetCustomParam(L"ReportFtpPlainHost", c.plainHost);
    // Without this WaitForResult would find the previous round's result and return at once.
    results.Clear();
    // True even in the refused cases: the refusal happens in the running worker and shows up as
    // the posted result.
    ASSERT_TRUE(shell->ReportLog(&meeting));
    ASSERT_TRUE(WaitForResult(60));
    EXPECT_EQ(results.Seen(), std::vector<std::string>{c.result});
  }
  config.SetCustomParam(L"ReportFtpPlainHost", L"");
  config.SetDataFolder(oldData.c_str());
  std::error_code error;
  size_t uploads = 0;
  // Three uploads were tried, and one file on the server shows that the two refused ones left
  // nothing behind. With the error code the iterator's constructor does not throw.
  for (const auto& entry : fs::recursive_directory_iterator(server->root(), error)) uploads += entry.is_regular_file();
  EXPECT_EQ(uploads, 1u) << "only the upload to the server named plain";
}

// Follows one report from end to end: a log line is written, zipped and uploaded over TLS, then
// the zip is opened on the server's side and its names and contents are compared.
TEST_F(ReportTriggers, ALogUploadLandsWhereTheMeetingManagerWasTold) {
  testsupport::TempDir serverDir;
  std::string why;
  auto server = testsupport::FtpServer::Start(serverDir, &why, true);
  if (!server) GTEST_SKIP() << why;
  manager.settings = {"ftp://" + server->host(), "reports", server->user(), server->password()};
  meetingcore::AppConfig& config = meetingcore::KQApplication::GetInstance()->Config();
  // TLS with the test's certificate trusted through the product's setting.
  config.SetCustomParam(L"ReportFtpCaFile", WBASELIB::Utf8ToWideString(server->certificate()));
  const std::wstring oldData = config.GetDataFolder();
  config.SetDataFolder(WBASELIB::Utf8ToWideString(m_dir / "data").c_str());
  // The client's file log writer, given the data folder as the framework gives it its
  // work folder, writes a line where it writes: the report must find it there.
  Corvalink::LoggerParam param;
  param.szFolder = m_dir / "data/";
  std::snprintf(param.szName, sizeof param.szName, "Corvalink");
  std::string written;
  {
    // The inner scope destroys the writer before the upload begins, so the report reads a log that
    // nobody is still writing.
    Corvalink::LinuxFileLogWriter writer(param);
    const char line[] = "a line of the log\n";
    writer.Write(line, sizeof line - 1, Corvalink::LogLevel(2));
    written = writer.GetFilePath();
  }
  ASSERT_FALSE(written.empty());
  // The path below the data folder is also the name the log must have inside the zip, so its
  // subfolder is kept.
  const std::string logged = fs::relative(written, m_dir / "data").string();

  ASSERT_TRUE(shell->ReportLog(&meeting));
  ASSERT_TRUE(WaitForResult(60));
  // Set back before the checks that follow, because a failing ASSERT leaves the test at once and
  // would skip it.
  config.SetDataFolder(oldData.c_str());
  config.SetCustomParam(L"ReportFtpCaFile", L"");
  EXPECT_EQ(results.Seen(), std::vector<std::string>{"result true"});
  EXPECT_TRUE(shell->ReportLogIdle());
  ASSERT_EQ(manager.UploadPaths().size(), 1u);
  // The path told to the meeting manager is relative to the server's root, so joining the two must
  // give the uploaded file.
  const std::string landed = server->root() + "/" + WBASELIB::WideToUtf8String(manager.UploadPaths()[0].c_str());
  ASSERT_TRUE(fs::exists(landed)) << landed;
  EXPECT_EQ(testsupport::Shell("unzip -tq '" + landed + "' >/dev/null"), 0);
  // Sorted, since the order in which the zip stores its entries does not matter. The exact
  // comparison also fails on an entry too many.
  EXPECT_EQ(testsupport::ShellOutput("unzip -Z1 '" + landed + "' | sort"),
            "Report.xml\n" + logged + "\n");
  EXPECT_EQ(testsupport::ShellOutput("unzip -p '" + landed + "' '" + logged + "'"), "a line of the log\n");
  // The XPath glues the two fields together: code "6" and text "manual" give "6manual", and
  // xmllint ends it with a newline.
  EXPECT_EQ(testsupport::ShellOutput("unzip -p '" + landed + "' Report.xml | xmllint --xpath "
                                     "'concat(/root/error/item/code,/root/error/item/text)' -"),
            "6manual\n");
  // The run's own log, which goes into the next report, never holds the password.
  ASSERT_FALSE(log.Lines().empty());
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(server->password()), std::string::npos) << line;
  // The report folder with Report.xml is gone once the upload ended.
  for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.path()))
    EXPECT_EQ(entry.path().filename().string().find('{'), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace shelltest

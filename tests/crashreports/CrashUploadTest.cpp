// The crash upload against a vsftpd of the test's own: the zip reaches mac/crash/<date>/
// and passes unzip -t; each crash is uploaded once; a failed upload keeps the crash logs
// and posts nothing; without an FTP client the upload stops after packing. The same
// through the real analytics agent, its collector a FakeHttpServer: the crash post
// follows a successful upload only, with its link.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/DiagnosticsStandIn.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TempHome.h"
#include "ui/app/shell/CrashReports.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/UiLog.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ShellOutput;

class CrashUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared here and again in TearDown, so that no stored default passes from one test to the
    // next.
    NSUserDefaults::resetStandardUserDefaults();
    m_diagnostics.Install();
    m_data = m_home.path() + "/data/";
    fs::create_directories(m_data + "log/2026-12-17");
    testsupport::WriteFile(m_data + "log/2026-12-17/LocalLog-1.log", "a log line\n");
    fs::create_directories(m_data + "CrashReporter");
    // The SIGBUS on the file's second line is what the tests later expect as the reason in
    // setCustomCrashInfo.
    m_crash = m_data + "CrashReporter/2026-12-17 10:00:00+0000.crash";
    testsupport::WriteFile(m_crash, "Process:         prog [1]\nException Type:  SIGBUS\n");
    // The callback holds this, so TearDown must unset it before the fixture goes. m_log has no
    // lock; the tests read it only after Run or uploadNow has returned.
    SetUiLogCallback([this](const std::string& line) { m_log.push_back(line); });
    // The server folder is named after the day of the upload, not after the day in the crash log's
    // name.
    m_date = NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now());
  }
  void TearDown() override {
    SetUiLogCallback(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
  }

  // False means the server could not be started, with the reason in m_why; the tests then skip
  // instead of failing.
  bool StartServer() {
    std::string why;
    m_server = testsupport::FtpServer::Start(m_serverDir, &why);
    if (!m_server) m_why = why;
    return m_server != nullptr;
  }
  // Dereferences m_server, so call it only after StartServer has returned true.
  shell::CrashUploadSettings Settings() const {
    return {m_server->host(), m_server->user(), testsupport::FtpServer::password()};
  }
  // One start of the program: a new object uploading what the folder holds.
  void Run(const shell::CrashUploadSettings& settings) {
    // Nothing survives in memory from an earlier Run: what a second one finds comes from the disk
    // and the shared services. Waiting for the upload lets the caller check its results at once.
    shell::CrashReports reports(m_data, settings);
    reports.startUpload();
    reports.waitForUpload();
  }
  // A date folder that does not exist sets ec and gives an empty list instead of throwing, so a
  // test can expect zero zips before anything was uploaded.
  std::vector<std::string> ZipsOnServer() const {
    std::vector<std::string> zips;
    std::error_code ec;
    for (fs::directory_iterator it(m_server->root() + "/mac/crash/" + m_date, ec), end; !ec && it != end;
         it.increment(ec))
      zips.push_back(it->path().string());
    return zips;
  }
  // rfind with position 0 matches only at the start of a call. A bare method name counts its calls
  // whatever their arguments; a prefix with arguments counts only those. The counts run from SetUp
  // on, over every Run of a test.
  size_t CallsStartingWith(const std::string& prefix) {
    const auto calls = m_diagnostics.Calls();
    return size_t(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
  }
  bool Logged(const std::string& text) const {
    return std::any_of(m_log.begin(), m_log.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  // Members are destroyed in reverse order, so the server ends before the folder it was started in
  // is removed.
  testsupport::TempHome m_home;
  testsupport::TempDir m_serverDir;
  testsupport::DiagnosticsStandIn m_diagnostics;
  std::unique_ptr<testsupport::FtpServer> m_server;
  std::string m_why;
  std::string m_data, m_crash, m_date;
  std::vector<std::string> m_log;
};

TEST_F(CrashUpload, ZipReachesTheServerUnderTheDateFolderOnce) {
  if (!StartServer()) GTEST_SKIP() << m_why;
  Run(Settings());

  const auto zips = ZipsOnServer();
  ASSERT_EQ(zips.size(), 1u) << "log:\n" << ::testing::PrintToString(m_log);
  EXPECT_NE(ShellOutput("unzip -t '" + zips[0] + "'").find("No errors detected"), std::string::npos);
  const std::string names = ShellOutput("unzip -Z1 '" + zips[0] + "'");
  for (const char* name : {"Report.xml", "2026-12-17 10:00:00+0000.crash", "log/2026-12-17/LocalLog-1.log"})
    EXPECT_NE(names.find(name), std::string::npos) << names;

  EXPECT_FALSE(fs::exists(m_crash)) << "an uploaded crash log is deleted";
  EXPECT_FALSE(fs::exists(m_data + "logDoc"));
  EXPECT_EQ(CallsStartingWith("setCustomCrashInfo(Get Exception With CrashReporter,SIGBUS,SIGBUS)"), 1u);
  // The upload picks the zip's name, so the test reads it back from the server and builds the
  // expected link from it.
  const std::string zipName = fs::path(zips[0]).filename().string();
  EXPECT_EQ(CallsStartingWith("setLastCrashDownLink(mac/crash/" + m_date + "/" + zipName + ")"), 1u)
      << "the posted link names the file that exists";
  EXPECT_EQ(CallsStartingWith("postCrashInfoToAnalyze()"), 1u);
  EXPECT_TRUE(Logged("finishCrash"));
  for (const std::string& line : m_log) {
    EXPECT_EQ(line.find(m_server->user()), std::string::npos) << line;
    EXPECT_EQ(line.find(testsupport::FtpServer::password()), std::string::npos) << line;
    EXPECT_EQ(line.find(m_server->host()), std::string::npos) << line;
  }

  // The first Run deleted the crash log, so this one has nothing to pack. The counts are totals: 1
  // after both runs means the second added none.
  Run(Settings());
  EXPECT_EQ(ZipsOnServer().size(), 1u) << "nothing is uploaded twice";
  EXPECT_EQ(CallsStartingWith("setCustomCrashInfo"), 1u) << "no last-crash record without new crash logs";
  EXPECT_EQ(CallsStartingWith("postCrashInfoToAnalyze()"), 1u);
}

TEST_F(CrashUpload, ServerDownKeepsTheCrashLogsAndPostsNothingUntilTheNextStart) {
  if (!StartServer()) GTEST_SKIP() << m_why;
  shell::CrashUploadSettings down = Settings();
  // Only the address changes. The real server keeps running, and the next Run reaches it with the
  // unchanged settings.
  down.ftpHost = "127.0.0.1:" + std::to_string(testsupport::FreePort());
  Run(down);
  EXPECT_TRUE(fs::exists(m_crash)) << "a failed upload keeps the crash log";
  EXPECT_EQ(CallsStartingWith("postCrashInfoToAnalyze()"), 0u);
  // The prefix includes "mac", the start of every uploaded zip's link, so a call with any other
  // argument is not counted.
  EXPECT_EQ(CallsStartingWith("setLastCrashDownLink(mac"), 0u);
  EXPECT_TRUE(Logged("Crash upload failed"));
  EXPECT_FALSE(fs::exists(m_data + "logDoc"));

  Run(Settings());
  EXPECT_EQ(ZipsOnServer().size(), 1u);
  EXPECT_FALSE(fs::exists(m_crash));
  EXPECT_EQ(CallsStartingWith("postCrashInfoToAnalyze()"), 1u);

  Run(Settings());
  EXPECT_EQ(ZipsOnServer().size(), 1u) << "a third start uploads nothing";
  EXPECT_EQ(CallsStartingWith("postCrashInfoToAnalyze()"), 1u);
}

TEST_F(CrashUpload, WithoutAnFtpClientStopsAfterPacking) {
  DiagnosticsServices::setFtpUpload(nullptr);
  shell::CrashReports reports(m_data, {"127.0.0.1:1", "u", "p"});
  reports.uploadNow();
  EXPECT_TRUE(Logged("no FTP client"));
  ASSERT_FALSE(reports.zipPath().empty());
  EXPECT_TRUE(fs::exists(reports.zipPath()));
  // Masking with perms::all keeps the nine rwx bits; they must be exactly 0600, readable by the
  // owner alone.
  EXPECT_EQ(fs::status(reports.zipPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::exists(m_crash));
  EXPECT_EQ(CallsStartingWith("postCrashInfoToAnalyze()"), 0u);

  // Removes what packing produced. The source in CrashReporter/ must stay, or the next start would
  // have nothing to upload.
  reports.cleanUpOnTerminate();
  EXPECT_FALSE(fs::exists(reports.zipPath()));
  EXPECT_FALSE(fs::exists(reports.crashPath()));
  EXPECT_TRUE(fs::exists(m_crash)) << "the crash log waits for an upload";
}

// An FTP client that starts and never reports back, until released.
class SilentFtp final : public IFtpUpload {
 public:
  void setUserName(const std::string&) override {}
  void setUserPwd(const std::string&) override {}
  // Notes the step and returns without calling the finish block, so the uploader is left waiting
  // for an answer.
  void startCreateDir(const std::string&, const std::string&) override { Started("mkdir"); }
  void startSendFile(const std::string&, const std::string&) override { Started("send"); }
  void setFinishBlock(std::function<void(bool)> finish) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finish = std::move(finish);
  }
  // The list of starts is never cleared and the predicate is tested before the first wait, so a
  // step that began before this call counts too. False after 20 seconds without it.
  bool WaitForStart(const std::string& what) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
      return std::find(m_started.begin(), m_started.end(), what) != m_started.end();
    });
  }
  size_t Starts(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return size_t(std::count(m_started.begin(), m_started.end(), what));
  }
  // Reports the pending step as failed. The block is copied under the lock but called outside it:
  // if it came back into this object, the non-recursive mutex would deadlock.
  void Release() {
    std::function<void(bool)> finish;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      finish = m_finish;
    }
    if (finish) finish(false);
  }

 private:
  void Started(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_started.push_back(what);
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_started;
  std::function<void(bool)> m_finish;
};

// Quitting while the FTP client is silent does not wait out its time limit: the upload
// stops at once, sends nothing more and keeps the crash log.
TEST_F(CrashUpload, TerminationDoesNotWaitForASilentServer) {
  // Declared before reports and ended, so it outlives both, and with them any thread still using
  // it.
  SilentFtp ftp;
  DiagnosticsServices::setFtpUpload(&ftp);
  auto reports = std::make_unique<shell::CrashReports>(m_data, shell::CrashUploadSettings{"127.0.0.1:1", "u", "p"});
  reports->startUpload();
  // Makes sure the quit arrives in the middle of a step, not before the upload has begun.
  ASSERT_TRUE(ftp.WaitForStart("mkdir"));
  // Runs on another thread so that the wait can be timed. The destructor is included because it
  // could block as well. The test does not touch reports again.
  auto ended = std::async(std::launch::async, [&] {
    reports->cleanUpOnTerminate();
    reports.reset();
  });
  // If this fails, the loop below fails the pending step every 50 ms until the thread ends;
  // otherwise the test would hang there rather than report the failure.
  const bool quick = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(quick) << "termination waits for the FTP client";
  while (ended.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) ftp.Release();
  EXPECT_EQ(ftp.Starts("send"), 0u) << "no FTP step after the cancel";
  EXPECT_TRUE(fs::exists(m_crash));
  EXPECT_EQ(CallsStartingWith("postCrashInfoToAnalyze()"), 0u);
  // ftp is a local, so the global pointer to it must be dropped before the test returns.
  DiagnosticsServices::setFtpUpload(nullptr);
}

TEST_F(CrashUpload, NoCrashLogsMeansNoRecordAndNoZip) {
  // The log folder is still there: logs alone must not lead to a zip.
  fs::remove(m_crash);
  shell::CrashReports reports(m_data, {"127.0.0.1:1", "u", "p"});
  reports.uploadNow();
  EXPECT_EQ(CallsStartingWith("setCustomCrashInfo"), 0u);
  EXPECT_TRUE(reports.zipPath().empty());
  EXPECT_FALSE(fs::exists(m_data + "Report.xml"));
}

// The real agent in place of the stand-in's analytics; the stand-in's FTP client stays.
class CrashUploadOnTheAgent : public CrashUpload {
 protected:
  void SetUp() override {
    CrashUpload::SetUp();
    m_collector.OnAnyPath([](const testsupport::HttpRecordedRequest&) {
      testsupport::HttpScriptedReply reply;
      reply.body = "{\"flag\":1,\"msg\":\"ok\"}";
      return reply;
    });
    ums::UMSAgentSettings settings;
    settings.storePath = m_home.path() + "/agent/umsagent.db";
    settings.documentsDir = m_data;
    m_agent = std::make_unique<ums::UMSAgent>(settings);
    m_agent->startWithAppKey("k", 0, m_collector.Url(""), "1.0", false);
    DiagnosticsServices::setAnalyticsAgent(m_agent.get());
  }
  // The pointer is withdrawn before the agent is destroyed, so the services never hold a dangling
  // one.
  void TearDown() override {
    DiagnosticsServices::setAnalyticsAgent(nullptr);
    m_agent.reset();
    CrashUpload::TearDown();
  }
  // Waits until the agent is idle, so that a count of 0 means no post was made, not that one is
  // still on its way. The collector answers every path; requests to other paths are left out.
  std::vector<testsupport::HttpRecordedRequest> CrashPosts() {
    m_agent->waitIdle();
    std::vector<testsupport::HttpRecordedRequest> posts;
    for (auto& request : m_collector.Requests())
      if (request.path == "/postCrashInfo") posts.push_back(request);
    return posts;
  }
  testsupport::FakeHttpServer m_collector;
  std::unique_ptr<ums::UMSAgent> m_agent;
};

TEST_F(CrashUploadOnTheAgent, TheCrashPostFollowsTheUploadWithItsLink) {
  if (!StartServer()) GTEST_SKIP() << m_why;
  Run(Settings());
  const auto zips = ZipsOnServer();
  ASSERT_EQ(zips.size(), 1u) << "log:\n" << ::testing::PrintToString(m_log);
  const auto posts = CrashPosts();
  ASSERT_EQ(posts.size(), 1u);
  const std::string link = "mac/crash/" + m_date + "/" + fs::path(zips[0]).filename().string();
  EXPECT_NE(posts[0].body.find("\"downloadURL\":\"" + link + "\""), std::string::npos) << posts[0].body;
  EXPECT_NE(posts[0].body.find("\"crashAddress\":\"Get Exception With CrashReporter\""), std::string::npos);
  EXPECT_TRUE(m_agent->archive().errorLogs().empty()) << "a crash the collector took is removed";
  EXPECT_FALSE(m_agent->archive().text(ums::kLastCrashDownloadUrl));

  Run(Settings());
  EXPECT_EQ(CrashPosts().size(), 1u) << "nothing is posted twice";
}

TEST_F(CrashUploadOnTheAgent, AFailedUploadPostsNothingAndTheNextStartPostsOnce) {
  if (!StartServer()) GTEST_SKIP() << m_why;
  shell::CrashUploadSettings down = Settings();
  down.ftpHost = "127.0.0.1:" + std::to_string(testsupport::FreePort());
  Run(down);
  EXPECT_EQ(CrashPosts().size(), 0u);
  // The agent already holds the crash although nothing was posted; it stays in the archive until a
  // post succeeds.
  EXPECT_EQ(m_agent->archive().errorLogs().size(), 1u) << "the crash is kept";
  EXPECT_FALSE(m_agent->archive().text(ums::kLastCrashDownloadUrl)) << "no link without an upload";

  // The same agent serves both runs and the crash log is still on disk, yet the kept record and
  // the new start must give one post together.
  Run(Settings());
  const auto posts = CrashPosts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].body.find("\"downloadURL\":\"mac/crash/" + m_date + "/"), std::string::npos) << posts[0].body;
  EXPECT_TRUE(m_agent->archive().errorLogs().empty());
}

TEST_F(CrashUploadOnTheAgent, WithoutAnFtpClientNothingIsPosted) {
  DiagnosticsServices::setFtpUpload(nullptr);
  shell::CrashReports reports(m_data, {"127.0.0.1:1", "u", "p"});
  reports.uploadNow();
  EXPECT_EQ(CrashPosts().size(), 0u);
  EXPECT_EQ(m_agent->archive().errorLogs().size(), 1u);
  reports.cleanUpOnTerminate();
}

}  // namespace

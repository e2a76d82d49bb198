// The log upload into vsftpd servers of the test's own, through the program's FTP client:
// the public archive's place, name and content, each upload answered exactly once, the
// report servers tried in order, two uploads on one day, and the crash upload beside the
// user's.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "ui/app/shell/CrashReports.h"
#include "ui/diagnostics/UploadLogTool.h"
#include "ui/diagnostics/ftp/QRTFtpUpload.h"
#include "ui/diagnostics/report/XMLDataSource.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/UiLog.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ShellOutput;

// Lists the regular files below a folder at every depth. A folder that does not exist gives an
// empty list, so a test can ask about a server folder that no upload has created and simply expect
// no files.
std::vector<fs::path> FilesUnder(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::exists(folder, ec)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

// Builds one report server entry in the nested shape the uploader is handed: attrs holds an
// "accounts" array, and each account is a dictionary of user_name and user_password. Empty strings
// still make an account entry, which is what the "no account" case passes.
ServerAddresses Server(const std::string& url, const std::string& user, const std::string& password) {
  ServerAddresses server;
  server.url = url;
  auto account = NSMutableDictionary::make();
  account->setObject(NSString::from(user), NSString::from("user_name"));
  account->setObject(NSString::from(password), NSString::from("user_password"));
  auto accounts = NSMutableArray::make();
  accounts->addObject(account);
  auto attrs = NSMutableDictionary::make();
  attrs->setObject(accounts, NSString::from("accounts"));
  server.attrs = attrs;
  return server;
}

// Gives each test its own FTP server, home folder, data folder with one log and one crash file,
// and an FTP client registered with the program's services. The tests start an upload, drive the
// main run loop until the answer comes, then look at the files under the server's root.
class UploadLog : public ::testing::Test {
 protected:
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    std::string why;
    m_server = testsupport::FtpServer::Start(m_serverDir, &why);
    // A skip here still lets TearDown run, with m_server and m_ftp null, so TearDown must not use
    // either of them as if it were there.
    if (!m_server) GTEST_SKIP() << why;
    DiagnosticsServices::setReportDataSourceMaker([] { return std::make_unique<XMLDataSource>(); });
    QRTFtpUploadSettings settings;
    // Shorter than the 30 s that Upload waits, so a client that times out once can still report
    // its failure within the wait.
    settings.timeoutMs = 10000;
    m_ftp = std::make_unique<QRTFtpUpload>(settings);
    // The services get a raw pointer while the fixture keeps ownership, so the registration must
    // be cleared before the client is destroyed.
    DiagnosticsServices::setFtpUpload(m_ftp.get());
    m_data = m_home.path() + "/data/";
    fs::create_directories(m_data + "log/2026-12-17");
    testsupport::WriteFile(m_data + "log/2026-12-17/LocalLog-1.log", "a log line\n");
    fs::create_directories(m_data + "CrashReporter");
    testsupport::WriteFile(m_data + "CrashReporter/2026-12-17 10:00:00+0000.crash", "Exception Type:  SIGBUS\n");
    // The callback captures the fixture, so it has to be removed before the fixture goes away.
    SetUiLogCallback([this](const std::string& line) { m_log.push_back(line); });
  }
  // The order matters: the global hooks are cleared first, and only then is the FTP client they
  // pointed to released. Defaults are reset last so that a server choice made by one test does not
  // reach the next.
  void TearDown() override {
    SetUiLogCallback(nullptr);
    DiagnosticsServices::setFtpUpload(nullptr);
    DiagnosticsServices::setReportDataSourceMaker(nullptr);
    m_ftp.reset();
    NSUserDefaults::resetStandardUserDefaults();
  }
  // Public upload settings with the right account for the test's server. The host is a parameter
  // so that a case can aim at a dead port or at no server. It reads m_server, so it needs a SetUp
  // that was not skipped.
  UploadLogToolSettings Settings(const std::string& host) {
    UploadLogToolSettings settings;
    settings.publicHost = host;
    settings.publicUser = m_server->user();
    settings.publicPassword = testsupport::FtpServer::password();
    settings.documents = m_data;
    return settings;
  }
  // Runs one upload to its end; the handler's calls.
  std::vector<bool> Upload(UploadLogTool& tool) {
    // Collects every call of the handler and not just the first. Comparing the result with {true}
    // or {false} therefore checks the outcome and the number of answers together; a second answer
    // within the extra 100 ms would give a vector of two and fail.
    std::vector<bool> heard;
    tool.uploadLogWithCallback([&](bool ok) { heard.push_back(ok); });
    NSRunLoop::runUntil([&] { return !heard.empty(); }, 30000);
    NSRunLoop::runUntil([] { return false; }, 100);  // nothing more comes
    return heard;
  }
  // Switches the uploader from the public archive to the report servers given through
  // setAddresses. The choice is a stored default, which SetUp and TearDown reset.
  void UsePrivateServer() { NSUserDefaults::standardUserDefaults().setInteger(1, "privateNetworkLogin"); }

  testsupport::TempHome m_home;
  // Declared before m_server, so it is destroyed after it: members go in reverse order, and the
  // server's folder must outlast the server.
  testsupport::TempDir m_serverDir;
  std::unique_ptr<testsupport::FtpServer> m_server;
  std::unique_ptr<QRTFtpUpload> m_ftp;
  std::string m_data;
  std::vector<std::string> m_log;
};

TEST_F(UploadLog, APublicUploadLeavesOneArchiveInTheDayFolder) {
  UploadLogTool tool(Settings(m_server->host()));
  EXPECT_EQ(Upload(tool), std::vector<bool>{true});
  const std::string day = NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now());
  const auto files = FilesUnder(m_server->root());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].parent_path().string(), m_server->root() + "/mac/manual/" + day);
  // The name is a date and time in six dash-separated groups, then thirteen more digits, for
  // example 2026-12-17-10-00-00- followed by the digits and .zip.
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex(R"(\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d-\d{13}\.zip)")))
      << files[0];
  // unzip -t reads every entry and checks its CRC, so exit status 0 means that the archive arrived
  // complete and not merely that a file exists.
  EXPECT_EQ(testsupport::Shell("unzip -tq '" + files[0].string() + "' >/dev/null"), 0);
  const std::string listing = ShellOutput("unzip -Z1 '" + files[0].string() + "'");
  // The newline ties each match to the end of a listed name, while the start stays open. The crash
  // file may therefore sit in any folder of the archive.
  for (const char* entry : {"Report.xml\n", "log/2026-12-17/LocalLog-1.log\n", "2026-12-17 10:00:00+0000.crash\n"})
    EXPECT_NE(listing.find(entry), std::string::npos) << entry << " in\n" << listing;
  // The archive stays in logDoc until the next upload or launch.
  EXPECT_TRUE(fs::exists(m_data + "logDoc/" + files[0].filename().string()));
  // The account's password must not show up in any line the upload wrote to the UI log.
  for (const auto& line : m_log) EXPECT_EQ(line.find(testsupport::FtpServer::password()), std::string::npos) << line;
}

TEST_F(UploadLog, TwoUploadsOnOneDayBothArrive) {
  // One tool is used for both uploads, so it must be ready again after its first answer. The two
  // archives need different names, or the second would replace the first in the shared day folder
  // and the count would be 1.
  UploadLogTool tool(Settings(m_server->host()));
  EXPECT_EQ(Upload(tool), std::vector<bool>{true});
  EXPECT_EQ(Upload(tool), std::vector<bool>{true});
  EXPECT_EQ(FilesUnder(m_server->root()).size(), 2u);
}

// The FTP client outlives the uploader: outcomes that arrive after the uploader went
// start nothing more and call no handler.
TEST_F(UploadLog, AnUploaderGoneBeforeItsOutcomesArriveIsLeftAlone) {
  // Lives outside the inner block because the handler refers to it and must still have a valid
  // target if it were called after the tool is gone.
  std::vector<bool> heard;
  {
    UploadLogTool tool(Settings(m_server->host()));
    tool.uploadLogWithCallback([&](bool ok) { heard.push_back(ok); });
  }
  // The condition is never true, so the loop runs for the full 3 s and gives late outcomes time to
  // be delivered.
  NSRunLoop::runUntil([] { return false; }, 3000);
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(FilesUnder(m_server->root()).empty());
}

TEST_F(UploadLog, EveryFailureAnswersFalseOnceAndRemovesTheReportFolder) {
  const std::string host = m_server->host(), user = m_server->user(), password = testsupport::FtpServer::password();
  struct {
    const char* name;
    bool isPrivate;
    UploadLogToolSettings settings;
    // The optional separates a list that was never received (nullopt) from one that was received
    // but holds no server. The public cases leave it unset.
    std::optional<std::vector<ServerAddresses>> addresses;
  } cases[] = {
      {"wrong password", false, [&] { auto s = Settings(host); s.publicPassword = "not-it"; return s; }(), {}},
      {"server down", false, Settings("127.0.0.1:1"), {}},
      {"no public server", false, Settings(""), {}},
      {"no list", true, Settings(host), std::nullopt},
      {"empty list", true, Settings(host), std::vector<ServerAddresses>{}},
      {"http address", true, Settings(host),
       std::vector<ServerAddresses>{Server("http://" + host, user, password)}},
      {"no account", true, Settings(host), std::vector<ServerAddresses>{Server("ftp://" + host, "", "")}},
  };
  for (const auto& c : cases) {
    // Written for every case, including the 0, because the default outlasts a case and would
    // otherwise carry over to the next one.
    NSUserDefaults::standardUserDefaults().setInteger(c.isPrivate ? 1 : 0, "privateNetworkLogin");
    UploadLogTool tool(c.settings);
    tool.setAddresses(c.addresses);
    EXPECT_EQ(Upload(tool), std::vector<bool>{false}) << c.name;
    // A failed upload clears logDoc entirely, unlike a successful one, which leaves its archive
    // there.
    EXPECT_FALSE(fs::exists(m_data + "logDoc")) << c.name;
  }
  EXPECT_TRUE(FilesUnder(m_server->root()).empty());
}

TEST_F(UploadLog, TheNextServerIsTriedOnlyAfterTheFirstFailed) {
  UsePrivateServer();
  UploadLogTool tool(Settings(m_server->host()));
  // The first refuses the account; the second takes the archive. The notice then goes
  // to a front server that is not there: the upload answers once.
  const std::string password = testsupport::FtpServer::password();
  // Each address has its own path on the same server, so the folder that receives the archive
  // shows which entry took it.
  tool.setAddresses(std::vector<ServerAddresses>{Server("ftp://" + m_server->host() + "/first", m_server->user(), "not-it"),
                                                 Server("ftp://" + m_server->host() + "/second", m_server->user(), password),
                                                 Server("ftp://" + m_server->host() + "/third", m_server->user(), password)});
  // Only the number of answers is compared, not whether the answer was true or false.
  EXPECT_EQ(Upload(tool).size(), 1u);
  const auto files = FilesUnder(m_server->root());
  // A single file also shows that the third address was left alone once the second had accepted
  // the archive.
  ASSERT_EQ(files.size(), 1u);
  const std::string day = NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now());
  EXPECT_EQ(files[0].parent_path().string(), m_server->root() + "/second/client/report/" + day);
}

// The launch's crash upload on its background task and the user's upload on the main
// thread, started together through one FTP client: each keeps its own account and
// outcome, and each archive lands whole in its own folder.
TEST_F(UploadLog, TheCrashUploadAndTheUsersUploadKeepTheirOwnOutcomes) {
  // Only the crash upload's password varies. In the second case a mix-up of accounts or outcomes
  // would either let the crash archive through or make the user's upload fail.
  struct {
    const char* name;
    std::string crashPassword;
    bool crashSent;
  } cases[] = {
      {"both sent", testsupport::FtpServer::password(), true},
      {"the crash refused", "not-it", false},
  };
  const std::string day = NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one server, so the archives of the previous case are removed to let the
    // counts below start from zero.
    fs::remove_all(m_server->root() + "/mac");
    const std::string crashLog = m_data + "CrashReporter/2026-12-17 10:00:00+0000.crash";
    // Written again for each case because a crash upload that succeeds deletes the log.
    testsupport::WriteFile(crashLog, "Exception Type:  SIGBUS\n");
    shell::CrashReports crash(m_data, {m_server->host(), m_server->user(), c.crashPassword});
    UploadLogTool tool(Settings(m_server->host()));
    std::vector<bool> heard;
    crash.startUpload();
    tool.uploadLogWithCallback([&](bool ok) { heard.push_back(ok); });
    // The crash task waits for its answers on the main loop: it runs meanwhile.
    std::atomic<bool> crashDone{false};
    // waitForUpload blocks its caller. Called on this thread it would stop the very loop that has
    // to deliver the answers it waits for, so it gets a thread of its own and reports back through
    // the atomic flag.
    std::thread waiter([&] {
      crash.waitForUpload();
      crashDone = true;
      NSRunLoop::post([] {});  // wakes the main loop to see it
    });
    NSRunLoop::runUntil([&] { return crashDone.load() && !heard.empty(); }, 30000);
    waiter.join();
    NSRunLoop::runUntil([] { return false; }, 100);
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(fs::exists(crashLog), !c.crashSent) << "a crash log goes only once it was sent";
    const auto manual = FilesUnder(m_server->root() + "/mac/manual/" + day);
    ASSERT_EQ(manual.size(), 1u);
    EXPECT_EQ(testsupport::Shell("unzip -tq '" + manual[0].string() + "' >/dev/null"), 0);
    const auto crashes = FilesUnder(m_server->root() + "/mac/crash/" + day);
    // Asserted before the first element is read: a refused crash upload must leave no file at all,
    // not even a partial one.
    ASSERT_EQ(crashes.size(), c.crashSent ? 1u : 0u);
    if (c.crashSent) {
      EXPECT_EQ(testsupport::Shell("unzip -tq '" + crashes[0].string() + "' >/dev/null"), 0);
    }
  }
}

}  // namespace

// The log upload of a private-server sign-in: the archive into a vsftpd of the test's
// own under "<url>/client/report/<day>/", then the product-log notice to the front-server
// stand-in, whose reply decides the outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/DiagnosticsStandIn.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/FtpServer.h"
#include "tests/support/SignedInFront.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/ZoneAndClock.h"
#include "ui/diagnostics/UploadLogTool.h"
#include "ui/diagnostics/ftp/QRTFtpUpload.h"
#include "ui/diagnostics/report/XMLDataSource.h"

namespace {

namespace fs = std::filesystem;
// Runs the log upload tool against a real FTP server and a test front server, and checks both the
// archive that lands and the notice that follows it. The signed-in front server is shared by the
// whole suite and keeps its recorded requests and routes, so tests compare counts taken before and
// after. The FTP server, its folder and the upload service are new for each test. A test gives the
// tool its settings and addresses, starts the upload and turns the run loop until the callback is
// heard.
constexpr uint32_t kUploadWaitMs = 20000;

class PrivateLogUpload : public ::testing::Test {
 protected:
  // The order counts: the resource variable needs the bundle's path and is set before the sign-in
  // starts. The sign-in is done once here and serves each test of the suite.
  static void SetUpTestSuite() {
    home = new testsupport::TempHome();
    bundle = new testsupport::TempDir();
    ::setenv("CORVA_UI_RESOURCES", bundle->path().c_str(), 1);
    ASSERT_TRUE(testsupport::StartSignedInFront(bundle->path(), kUploadWaitMs, &server));
  }
  static void TearDownTestSuite() { testsupport::StopSignedInFront(&server, &bundle, &home); }
  void SetUp() override {
    std::string why;
    m_ftpServer = testsupport::FtpServer::Start(m_ftpDir, &why);
    // Skipping returns from SetUp here, and the test body does not run. TearDown still does, so it
    // has to cope with an m_ftp that was never made.
    if (!m_ftpServer) GTEST_SKIP() << why;
    m_diagnostics.Install();
    DiagnosticsServices::setReportDataSourceMaker([] { return std::make_unique<XMLDataSource>(); });
    m_ftp = std::make_unique<QRTFtpUpload>();
    // The service is handed a raw pointer while m_ftp keeps ownership, so TearDown takes the
    // pointer back before it destroys the object.
    DiagnosticsServices::setFtpUpload(m_ftp.get());
    // The value 1 selects the private-server upload; the public upload test sets it to 0 again for
    // itself.
    NSUserDefaults::standardUserDefaults().setInteger(1, "privateNetworkLogin");
    m_data = home->path() + "/data/";
    fs::create_directories(m_data + "log/2026-12-17");
    testsupport::WriteFile(m_data + "log/2026-12-17/LocalLog-1.log", "a log line\n");
  }
  void TearDown() override {
    DiagnosticsServices::setFtpUpload(nullptr);
    m_ftp.reset();
    NSUserDefaults::standardUserDefaults().removeObjectForKey("privateNetworkLogin");
  }
  // Returns each answer heard, not just the first. After the first one the loop turns 100 ms
  // longer, so a callback called twice gives two elements and fails the comparison; no answer
  // within the limit gives an empty vector.
  std::vector<bool> Upload(UploadLogTool& tool) {
    std::vector<bool> heard;
    tool.uploadLogWithCallback([&](bool ok) { heard.push_back(ok); });
    NSRunLoop::runUntil([&] { return !heard.empty(); }, kUploadWaitMs);
    NSRunLoop::runUntil([] { return false; }, 100);
    return heard;
  }
  // Picks the notices out of everything the shared server has recorded, including those of earlier
  // tests, so only the difference between two calls says anything.
  std::vector<testsupport::HttpRecordedRequest> Notices() {
    std::vector<testsupport::HttpRecordedRequest> notices;
    for (auto& request : server->Rest().Requests())
      if (request.path.find("INTERFACE_REPORT_PRODUCT_LOG") != std::string::npos) notices.push_back(request);
    return notices;
  }
  // Builds the address with its login nested inside: attrs holds an array under "accounts", whose
  // one element is a dictionary with user_name and user_password.
  ServerAddresses Address() {
    ServerAddresses address;
    address.url = "ftp://" + m_ftpServer->host() + "/srv";
    auto account = NSMutableDictionary::make();
    account->setObject(NSString::from(m_ftpServer->user()), NSString::from("user_name"));
    account->setObject(NSString::from(testsupport::FtpServer::password()), NSString::from("user_password"));
    auto accounts = NSMutableArray::make();
    accounts->addObject(account);
    auto attrs = NSMutableDictionary::make();
    attrs->setObject(accounts, NSString::from("accounts"));
    address.attrs = attrs;
    return address;
  }

  static testsupport::TempHome* home;
  static testsupport::TempDir* bundle;
  static testsupport::FrontServerStandIn* server;
  // Declared before the server, so it is destroyed after it: the server is gone before its folder
  // is removed.
  testsupport::TempDir m_ftpDir;
  std::unique_ptr<testsupport::FtpServer> m_ftpServer;
  testsupport::DiagnosticsStandIn m_diagnostics;
  std::unique_ptr<QRTFtpUpload> m_ftp;
  std::string m_data;
};

testsupport::TempHome* PrivateLogUpload::home = nullptr;
testsupport::TempDir* PrivateLogUpload::bundle = nullptr;
testsupport::FrontServerStandIn* PrivateLogUpload::server = nullptr;

// Uploads twice to the same FTP server. Only the resCode of the notice's reply differs, and that
// alone decides between true and false.
TEST_F(PrivateLogUpload, TheNoticeFollowsTheArchiveAndItsReplyDecides) {
  struct {
    const char* reply;
    bool ok;
  } cases[] = {
      {"{\"resCode\":1,\"resMessage\":\"ok\"}", true},
      {"{\"resCode\":0,\"resMessage\":\"no\"}", false},
  };
  // Counts archives across the cases, because the second upload finds the first one still in the
  // folder: one file is expected after the first case, two after the second.
  size_t uploads = 0;
  for (const auto& c : cases) {
    server->OnRoute("INTERFACE_REPORT_PRODUCT_LOG", {200, {}, c.reply, 0});
    // Taken after the route is set and before the upload, so exactly one new notice can be
    // demanded below.
    const size_t before = Notices().size();
    UploadLogToolSettings settings;
    settings.documents = m_data;
    UploadLogTool tool(settings);
    tool.setAddresses(std::vector<ServerAddresses>{Address()});
    EXPECT_EQ(Upload(tool), std::vector<bool>{c.ok}) << c.reply;
    ++uploads;
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), before + 1) << c.reply;
    const std::string& body = notices.back().body;
    // The body is form-encoded, so the slash of client/report is looked for as %2F.
    for (const char* part : {"productName=Mac", "logType=1", "roomId=0", "downloadUrl=client%2Freport",
                             "devId=00000000-0000-4000-8000-000000000000"})
      EXPECT_NE(body.find(part), std::string::npos) << part << " in " << body;
    // The archive stays on the server whatever the reply.
    const std::string day = NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now());
    size_t files = 0;
    bool named = false;
    for (const auto& entry : fs::directory_iterator(m_ftpServer->root() + "/srv/client/report/" + day)) {
      ++files;
      // One match among the files is enough, as archives of earlier cases are listed too and are
      // not named in this notice.
      named |= body.find("logName=" + entry.path().filename().string()) != std::string::npos;
    }
    EXPECT_EQ(files, uploads);
    EXPECT_TRUE(named) << body;
  }
}

// A front server that never answers the notice: the upload ends false once when the
// notice's time-out passes, the archive left on the server as for a refusal.
TEST_F(PrivateLogUpload, AnUnansweredNoticeEndsFalseAtItsTimeOut) {
  // The reply is held back for 4,000 ms, well past the 500 ms time-out set below, and it would
  // mean success if it were taken.
  server->OnRoute("INTERFACE_REPORT_PRODUCT_LOG", {200, {}, "{\"resCode\":1,\"resMessage\":\"late\"}", 4000});
  const size_t before = Notices().size();
  UploadLogToolSettings settings;
  settings.documents = m_data;
  settings.noticeTimeoutMs = 500;
  UploadLogTool tool(settings);
  tool.setAddresses(std::vector<ServerAddresses>{Address()});
  // The callback is hooked up here instead of through Upload, because the test has to act between
  // the archive's arrival and the answer.
  std::vector<bool> heard;
  tool.uploadLogWithCallback([&](bool ok) { heard.push_back(ok); });
  const std::string day = NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now());
  const std::string folder = m_ftpServer->root() + "/srv/client/report/" + day;
  // Polled while the folder may not exist yet. The error_code overloads turn that into false,
  // where the others could throw out of the run loop.
  auto landed = [&] {
    std::error_code ec;
    return fs::exists(folder, ec) && !fs::is_empty(folder, ec);
  };
  ASSERT_TRUE(NSRunLoop::runUntil(landed, kUploadWaitMs));
  NSRunLoop::runUntil([] { return false; }, 200);  // the notice goes out
  // The suite's main loop may run on the virtual clock: the time-out passes.
  if (NSRunLoop::usesVirtualClock()) NSRunLoop::advance(600);
  // At most 200 + 3,000 ms pass after the archive has landed, less than the 4,000 ms delay, so an
  // answer heard by then comes from the time-out and not from the reply.
  NSRunLoop::runUntil([&] { return !heard.empty(); }, 3000);
  EXPECT_EQ(heard, std::vector<bool>{false}) << "answered before the late reply";
  // The late reply, should it still come, changes nothing.
  NSRunLoop::runUntil([] { return false; }, 4500);
  // The extra 4,500 ms outlast the whole delay, so a late success would have been added as a
  // second element.
  EXPECT_EQ(heard, std::vector<bool>{false});
  EXPECT_EQ(Notices().size(), before + 1);
  // The logDoc folder must not remain under the documents folder, even when the upload ends in
  // failure.
  EXPECT_FALSE(fs::exists(m_data + "logDoc"));
  // A default-made directory_iterator is the end mark, so the distance is the number of entries:
  // the one archive, sent once and not repeated.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder),
                          fs::directory_iterator()),
            1);
}

// A public-cloud sign-in's upload at a fixed clock: the archive named by that second and
// 13 random digits in "/mac/manual/<day>/", and no request to the front server at all.
TEST_F(PrivateLogUpload, APublicUploadIsNamedByItsClockAndTellsNoFrontServer) {
  // Overrides the 1 set in SetUp and so takes the public path; TearDown removes the key either
  // way.
  NSUserDefaults::standardUserDefaults().setInteger(0, "privateNetworkLogin");
  // The expected day and time in the name are UTC, so the zone is pinned; in another zone the same
  // second would give another hour or even another day.
  testsupport::ZoneScope zone("UTC");
  // Counts all requests, not just notices, since this upload must send the front server nothing.
  const size_t before = server->Rest().Requests().size();
  UploadLogToolSettings settings;
  settings.documents = m_data;
  settings.publicHost = m_ftpServer->host();
  settings.publicUser = m_ftpServer->user();
  settings.publicPassword = testsupport::FtpServer::password();
  UploadLogTool tool(settings);
  tool.setAddresses(std::vector<ServerAddresses>{Address()});  // a private list is not used
  std::vector<bool> heard;
  {
    // The fixed clock holds only inside this block, which must therefore contain the whole upload.
    testsupport::ClockAt clock(1798204455);  // 2026-12-25 13:14:15 UTC
    heard = Upload(tool);
  }
  EXPECT_EQ(heard, std::vector<bool>{true});
  std::vector<fs::path> files;
  // Walks the server's whole tree, so an archive put in a wrong folder or a second file would be
  // found as well.
  for (const auto& entry : fs::recursive_directory_iterator(m_ftpServer->root()))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Has to be an ASSERT, because the lines below read files[0].
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].parent_path().string(), m_ftpServer->root() + "/mac/manual/2026-12-25");
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(2026-12-25-13-14-15-\d{13}\.zip)")))
      << files[0];
  EXPECT_EQ(server->Rest().Requests().size(), before) << "no front-server request";
}

}  // namespace

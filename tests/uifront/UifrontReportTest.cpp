// uifront report and uifront ftp as a person runs them: the report document written and
// printed, and one FTP transfer into a vsftpd of the test's own through the program's
// FTP client, the password read from a file and never printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/NSDate.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The exit status is asserted first, so the text checks run on a finished program's output, and a
// failure shows what it printed.
TEST(UifrontReport, WritesAndPrintsTheReportDocument) {
  testsupport::TempDir dir;
  const std::string out = dir / "out.txt";
  testsupport::ChildProcess run({UIFRONT_PATH, "report", "--data", dir.path(), "--manual"}, out);
  ASSERT_EQ(run.Wait(20000), 0) << testsupport::ReadFile(out);
  const std::string printed = testsupport::ReadFile(out);
  EXPECT_NE(printed.find("<root>"), std::string::npos) << printed;
  EXPECT_NE(printed.find("<runinfo>"), std::string::npos) << printed;
  // Whatever is printed before the first "<" is cut off. From there to the end, the output must
  // equal Report.xml byte for byte, so no text may follow the document.
  EXPECT_EQ(testsupport::ReadFile(dir / "Report.xml"), printed.substr(printed.find("<")));
}

TEST(UifrontFtp, MakesAFolderAndSendsAFileIntoIt) {
  testsupport::TempDir dir, serverDir;
  std::string why;
  auto server = testsupport::FtpServer::Start(serverDir, &why);
  // GTEST_SKIP leaves the test body, so the lines below can use server without a null check; a
  // machine where the server cannot start reports a skip with the reason.
  if (!server) GTEST_SKIP() << why;
  const std::string passwordFile = dir / "password", file = dir / "a.zip", out = dir / "out.txt";
  // The newline is not part of the password, so a sign-in succeeds only if the program leaves it
  // off.
  testsupport::WriteFile(passwordFile, testsupport::FtpServer::password() + "\n");
  testsupport::WriteFile(file, "archive bytes");
  // The order matters: the first case makes the folder that the second sends into. The third names
  // a local file that was never written.
  struct {
    const char* name;
    std::vector<std::string> args;
    int exit;
    const char* last;
  } cases[] = {
      {"mkdir", {"mkdir", server->host() + "/up", "2026-12-25"}, 0, "ok\n"},
      {"put", {"put", server->host() + "/up/2026-12-25/", file}, 0, "ok\n"},
      {"no such file", {"put", server->host() + "/up/", dir / "missing.zip"}, 1, "failed\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {UIFRONT_PATH, "ftp"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.insert(argv.end(), {"--user", server->user(), "--password-file", passwordFile});
    // Every case writes to the same file and the child appends, so after the third run it holds
    // the output of all three.
    testsupport::ChildProcess run(argv, out);
    EXPECT_EQ(run.Wait(30000), c.exit) << c.name << testsupport::ReadFile(out);
    const std::string printed = testsupport::ReadFile(out);
    // The sizes are unsigned: with 3 characters printed and "failed\n" expected, 3 - 7 would wrap
    // round and substr would throw. Hence an assertion that stops the test.
    ASSERT_GE(printed.size(), std::string(c.last).size()) << c.name;
    // Only the end is compared, because the earlier cases' output stands before it.
    EXPECT_EQ(printed.substr(printed.size() - std::string(c.last).size()), c.last) << c.name << printed;
    EXPECT_EQ(printed.find(testsupport::FtpServer::password()), std::string::npos) << c.name;
  }
  // The file is read from the server's own directory, so the transfer is proved by what arrived
  // and not by the program's "ok".
  EXPECT_EQ(testsupport::ReadFile(server->root() + "/up/2026-12-25/a.zip"), "archive bytes");
}

// uifront upload-logs in a home of the test's own: the user's logs under Documents, the
// user's settings file, and a bundle with the build settings of the public server.
class UifrontUploadLogs : public ::testing::Test {
 protected:
  // A skip or fatal failure here keeps the test body from running, so the tests use server
  // unchecked.
  void SetUp() override {
    std::string why;
    server = testsupport::FtpServer::Start(serverDir, &why);
    if (!server) GTEST_SKIP() << why;
    fs::create_directories(home / "Documents/log/2026-12-17");
    testsupport::WriteFile(home / "Documents/log/2026-12-17/LocalLog-1.log", "a log line\n");
    fs::create_directories(home / ".local/share/Corvalink");
    testsupport::WriteFile(Settings(), kSettings);
  }
  std::string Settings() const { return home / ".local/share/Corvalink/defaults.json"; }
  // Writes the whole file anew, so a second call replaces the host. The account is the running
  // server's even when host points elsewhere, which leaves the address as the one thing wrong in
  // such a case.
  void NamePublicServer(const std::string& host) {
    testsupport::WriteFile(bundle / "BuildSettings.strings",
                           "\"CrashReportFtpHost\" = \"" + host + "\";\n\"CrashReportFtpUser\" = \"" + server->user() +
                               "\";\n\"CrashReportFtpPassword\" = \"" + testsupport::FtpServer::password() + "\";\n");
  }
  // The addresses file: one report server with its account.
  std::string WriteAddresses() {
    // The "/srv" in the address is the base folder under which the private upload is later
    // expected.
    const std::string path = dir / "addresses.json";
    testsupport::WriteFile(path, "{\"result\":[{\"type\":\"ERR_HOMEPAGE\",\"addresses\":[{\"url\":\"ftp://" +
                                     server->host() + "/srv\",\"attrs\":{\"accounts\":[{\"user_name\":\"" +
                                     server->user() + "\",\"user_password\":\"" +
                                     testsupport::FtpServer::password() + "\"}]}}]}]}");
    return path;
  }
  // HOME and CORVA_UI_RESOURCES are set through env for the child alone, so it works on the test's
  // directories and the test process keeps its own environment.
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env", "HOME=" + home.path(), "CORVA_UI_RESOURCES=" + bundle.path(), UIFRONT_PATH,
                                     "upload-logs"};
    argv.insert(argv.end(), args.begin(), args.end());
    fs::remove(out);  // the child appends: what is read is this run's alone
    testsupport::ChildProcess run(argv, out);
    return run.Wait(60000);
  }
  // Walks the whole server directory and counts regular files alone, so folders left by a run do
  // not count as uploads.
  std::vector<fs::path> Uploaded() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(server->root()))
      if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
  }
  static std::string Today() { return NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now()); }

  // The tests compare the file with this exact text, so even the same values written in another
  // layout count as a change.
  static constexpr const char* kSettings = "{\"privateNetworkLogin\": 1, \"configRoomID\": \"7\"}";
  // Declared before server and out on purpose: out is built from dir, and members are destroyed in
  // reverse, so the server object goes before its directory.
  testsupport::TempDir dir, serverDir, home, bundle;
  std::unique_ptr<testsupport::FtpServer> server;
  std::string out = dir / "out.txt";
};

TEST_F(UifrontUploadLogs, APublicUploadLeavesOneZipAndTheUsersSettingsAsTheyWere) {
  NamePublicServer(server->host());
  ASSERT_EQ(Run({"--public"}), 0) << testsupport::ReadFile(out);
  const std::string printed = testsupport::ReadFile(out);
  EXPECT_NE(printed.find("upload success"), std::string::npos) << printed;
  // "uploaded\n" is 9 characters, so this checks the very end of the output.
  EXPECT_EQ(printed.substr(printed.size() - 9), "uploaded\n") << printed;
  const auto files = Uploaded();
  // Fatal, because files[0] is read next.
  ASSERT_EQ(files.size(), 1u) << printed;
  EXPECT_EQ(files[0].parent_path().string(), server->root() + "/mac/manual/" + Today());
  EXPECT_EQ(testsupport::Shell("unzip -tq '" + files[0].string() + "' >/dev/null"), 0);
  // unzip -Z1 prints one entry name per line, so "Report.xml\n" matches the end of a name.
  const std::string listing = testsupport::ShellOutput("unzip -Z1 '" + files[0].string() + "'");
  EXPECT_NE(listing.find("Report.xml\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("log/2026-12-17/LocalLog-1.log"), std::string::npos) << listing;
  // The user's settings (a private sign-in among them) are neither read nor changed.
  EXPECT_EQ(testsupport::ReadFile(Settings()), kSettings);
  EXPECT_EQ(printed.find(testsupport::FtpServer::password()), std::string::npos);
}

TEST_F(UifrontUploadLogs, WhatCannotSucceedSaysSoAndExitsOne) {
  const std::string addresses = WriteAddresses();
  // Well-formed but without entries, so the run fails for the missing address and not for
  // unreadable JSON.
  testsupport::WriteFile(dir / "empty.json", "{\"result\":[]}");
  struct {
    const char* name;
    std::string publicHost;  // empty: none in the build settings
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {"no public server", "", {"--public"}, "upload failed\n"},
      {"public server down", "127.0.0.1:" + std::to_string(testsupport::FreePort()), {"--public"}, "upload failed\n"},
      {"no signed-in front", "", {"--addresses", addresses}, "no front server is signed in"},
      {"no report server in the list", "", {"--addresses", dir / "empty.json", "--cfg", dir / "none.xml", "--login", "a", "b"},
       "holds no ERR_HOMEPAGE address"},
      {"a front configuration that cannot be read", "", {"--addresses", addresses, "--cfg", dir / "none.xml", "--login", "a", "b"},
       "cannot read"},
  };
  for (const auto& c : cases) {
    // Takes away the previous case's host, so an empty publicHost really means none. Removing a
    // file that does not exist is no error, which covers the first round.
    fs::remove(bundle / "BuildSettings.strings");
    if (!c.publicHost.empty()) NamePublicServer(c.publicHost);
    EXPECT_EQ(Run(c.args), 1) << c.name << testsupport::ReadFile(out);
    const std::string printed = testsupport::ReadFile(out);
    EXPECT_NE(printed.find(c.said), std::string::npos) << c.name << printed;
    EXPECT_EQ(printed.find("uploaded\n"), std::string::npos) << c.name << printed;
    // The server is shared by all cases, so one stray upload would fail this case and those after
    // it.
    EXPECT_TRUE(Uploaded().empty()) << c.name;
    EXPECT_FALSE(fs::exists(home / "Documents/logDoc")) << c.name;
  }
  EXPECT_EQ(testsupport::ReadFile(Settings()), kSettings);
}

TEST_F(UifrontUploadLogs, APrivateUploadLandsUnderClientReportAndTellsTheFrontServer) {
  testsupport::FrontStandInOptions options;
  // The same name and password are passed to --login below; the two must stay equal.
  options.users = {{"alice", "alice-password-1"}};
  testsupport::FrontServerStandIn front(options);
  ASSERT_TRUE(front.Started());
  const std::string cfg = dir / "meetingMgrCfg.xml";
  front.WriteConfig(cfg);
  const std::string addresses = WriteAddresses();
  struct {
    const char* reply;
    int exit;
  } cases[] = {
      {"{\"resCode\":1,\"resMessage\":\"ok\"}", 0},
      {"{\"resCode\":0,\"resMessage\":\"no\"}", 1},
  };
  size_t uploads = 0;
  for (const auto& c : cases) {
    front.OnRoute("INTERFACE_REPORT_PRODUCT_LOG", {200, {}, c.reply, 0});
    EXPECT_EQ(Run({"--addresses", addresses, "--cfg", cfg, "--login", "alice", "alice-password-1"}), c.exit)
        << c.reply << testsupport::ReadFile(out);
    // Counted whatever the exit status, since a refused notice comes after an upload that has
    // already succeeded.
    ++uploads;
    std::vector<std::string> notices;
    for (auto& request : front.Rest().Requests())
      if (request.path.find("INTERFACE_REPORT_PRODUCT_LOG") != std::string::npos) notices.push_back(request.body);
    // Fatal, because notices.back() on an empty vector is undefined.
    ASSERT_EQ(notices.size(), uploads) << c.reply << testsupport::ReadFile(out);
    for (const char* field : {"productName=Mac", "logType=1", "roomId=0", "downloadUrl=client%2Freport"})
      EXPECT_NE(notices.back().find(field), std::string::npos) << field << " in " << notices.back();
    // The archive stays on the server whatever the reply.
    const auto files = Uploaded();
    ASSERT_EQ(files.size(), uploads);
    // For an address ending in "/srv" the archive lands in srv/client/report/ and the day's
    // folder; "client%2Freport" in the notice is that middle part with its slash percent-encoded.
    for (const auto& file : files) EXPECT_EQ(file.parent_path().string(), server->root() + "/srv/client/report/" + Today());
    EXPECT_EQ(testsupport::ReadFile(out).find(testsupport::FtpServer::password()), std::string::npos);
  }
  EXPECT_EQ(testsupport::ReadFile(Settings()), kSettings);
}

}  // namespace

// uifront report and uifront ftp as a person runs them: the report document written and
// printed, and one FTP transfer into a vsftpd of the test's own through the program's
// FTP client, the password read from a file and never printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(UifrontReport, WritesAndPrintsTheReportDocument) {
  testsupport::TempDir dir;
  const std::string out = dir / "out.txt";
  testsupport::ChildProcess run({UIFRONT_PATH, "report", "--data", dir.path(), "--manual"}, out);
  ASSERT_EQ(run.Wait(20000), 0) << testsupport::ReadFile(out);
  const std::string printed = testsupport::ReadFile(out);
  EXPECT_NE(printed.find("<root>"), std::string::npos) << printed;
  EXPECT_NE(printed.find("<runinfo>"), std::string::npos) << printed;
  EXPECT_EQ(testsupport::ReadFile(dir / "Report.xml"), printed.substr(printed.find("<")));
}

TEST(UifrontFtp, MakesAFolderAndSendsAFileIntoIt) {
  testsupport::TempDir dir, serverDir;
  std::string why;
  auto server = testsupport::FtpServer::Start(serverDir, &why);
  if (!server) GTEST_SKIP() << why;
  const std::string passwordFile = dir / "password", file = dir / "a.zip", out = dir / "out.txt";
  testsupport::WriteFile(passwordFile, testsupport::FtpServer::password() + "\n");
  testsupport::WriteFile(file, "archive bytes");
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
    testsupport::ChildProcess run(argv, out);
    EXPECT_EQ(run.Wait(30000), c.exit) << c.name << testsupport::ReadFile(out);
    const std::string printed = testsupport::ReadFile(out);
    ASSERT_GE(printed.size(), std::string(c.last).size()) << c.name;
    EXPECT_EQ(printed.substr(printed.size() - std::string(c.last).size()), c.last) << c.name << printed;
    EXPECT_EQ(printed.find(testsupport::FtpServer::password()), std::string::npos) << c.name;
  }
  EXPECT_EQ(testsupport::ReadFile(server->root() + "/up/2026-12-25/a.zip"), "archive bytes");
}

}  // namespace

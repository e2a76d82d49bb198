// kqcore sysinfo and kqcore report as a user runs them: the description agrees with
// lscpu and hostname; a folder lands in a vsftpd of the test's own as a manual report
// that unzip accepts, and the password is printed nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/FtpServer.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ShellOutput;

// Command output ends in a newline that would break the searches built from it. Only trailing
// newlines and spaces go; an empty text stays empty.
std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(KqcoreSysInfo, PrintsTheMachinesDescription) {
  const std::string tool = KQCORE_PATH;
  const std::string out = ShellOutput(tool + " sysinfo");
  EXPECT_NE(out.find("host: " + Trim(ShellOutput("hostname")) + "\n"), std::string::npos) << out;
  // LC_ALL=C keeps the "Model name:" label untranslated for sed, and head takes the first match.
  // Where lscpu names no model the text is empty and the cpu check is passed over.
  const std::string model = Trim(ShellOutput("LC_ALL=C lscpu | sed -n 's/^Model name: *//p' | head -1"));
  if (!model.empty()) {
    EXPECT_NE(out.find("cpu: " + model + " (num:"), std::string::npos) << out;
  }
  EXPECT_NE(out.find("os: "), std::string::npos);
  EXPECT_NE(out.find("\nmeminfo: Total Mem "), std::string::npos);
}

TEST(KqcoreReport, UploadsAFolderAndNeverPrintsThePassword) {
  testsupport::TempDir serverDir, dir;
  std::string why;
  auto server = testsupport::FtpServer::Start(serverDir, &why);
  // A machine where the server cannot be started skips the case with the reason instead of failing
  // it.
  if (!server) GTEST_SKIP() << why;
  const std::string tool = KQCORE_PATH;
  std::filesystem::create_directories(dir / "logs/day");
  testsupport::WriteFile(dir / "logs/day/a.log", "a log line\n");
  testsupport::WriteFile(dir / "pw", server->password() + "\n");
  testsupport::WriteFile(dir / "wrong", "not-it\n");
  // Both home variables point into the temporary folder, so the run does not depend on the user's
  // own home. The text stops right after --password-file, and each run below appends the password
  // file, its options and the folder to send.
  const std::string run = "HOME='" + dir.path() + "' CORVALINK_HOME='" + dir.path() + "' " + tool +
                          " report --ftp ftp://" + server->host() + "/reports --user " + server->user() +
                          " --password-file ";

  // The server has no TLS: refused with the reason until it is named plain.
  const std::string unsafe = ShellOutput(run + "'" + (dir / "pw") + "' '" + (dir / "logs") + "' 2>&1; echo rc=$?");
  // The command joins stderr to the output and then echoes the exit status, so one text shows the
  // reason, the final message and the code.
  EXPECT_NE(unsafe.find("does not offer TLS"), std::string::npos) << unsafe;
  EXPECT_NE(unsafe.find("report failed\nrc=1"), std::string::npos) << unsafe;
  // A refused run must not have made even the target folder on the server.
  EXPECT_FALSE(std::filesystem::exists(server->root() + "/reports"));

  const std::string out =
      ShellOutput(run + "'" + (dir / "pw") + "' --plain '" + (dir / "logs") + "' 2>&1; echo rc=$?");
  // stderr is part of this text too, so a password printed on either stream would be found.
  EXPECT_EQ(out.find(server->password()), std::string::npos) << out;
  EXPECT_NE(out.find("progress 25\nprogress 50\n"), std::string::npos) << out;
  // The later steps cut the remote path out of this output, so a failed upload ends the case here.
  ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
  const size_t at = out.find("report uploaded ");
  ASSERT_NE(at, std::string::npos) << out;
  // "report uploaded " is 16 characters long, so the path starts at at + 16 and runs up to the
  // line's newline. With at = 40 and the newline at 90, the path is the 34 characters from 56.
  const std::string remote = out.substr(at + 16, out.find('\n', at) - at - 16);
  EXPECT_EQ(remote.rfind("reports/manual/", 0), 0u) << remote;
  // unzip -Z1 lists bare entry names, one on a line. The exact match shows that names start at the
  // sent folder itself, not at its full path, and that no folder entries are added.
  EXPECT_EQ(ShellOutput("unzip -Z1 '" + server->root() + "/" + remote + "'"), "logs/day/a.log\n");

  const std::string refused =
      ShellOutput(run + "'" + (dir / "wrong") + "' --plain '" + (dir / "logs") + "' 2>&1; echo rc=$?");
  EXPECT_NE(refused.find("report failed\nrc=1"), std::string::npos) << refused;
  // Port 99999 is above the highest possible port, 65535. The expected status is 2, apart from the
  // 1 of an upload that was tried and failed.
  EXPECT_NE(ShellOutput(tool + " report --ftp ftp://h:99999/x --user u --password-file p f 2>&1; echo rc=$?").find("rc=2"),
            std::string::npos);
}

TEST(KqcoreReport, UploadsOverTlsToAServerWithTheTrustedCertificate) {
  testsupport::TempDir serverDir, dir;
  std::string why;
  // With true as the third argument the server offers TLS, so neither run below needs --plain.
  auto server = testsupport::FtpServer::Start(serverDir, &why, true);
  if (!server) GTEST_SKIP() << why;
  std::filesystem::create_directories(dir / "logs");
  testsupport::WriteFile(dir / "logs/a.log", "a log line\n");
  testsupport::WriteFile(dir / "pw", server->password() + "\n");
  const std::string run = "HOME='" + dir.path() + "' CORVALINK_HOME='" + dir.path() + "' " + KQCORE_PATH +
                          " report --ftp ftp://" + server->host() + "/reports --user " + server->user() +
                          " --password-file '" + (dir / "pw") + "' ";
  // Without --cafile the password and the server are right, and the certificate alone has to stop
  // the upload.
  const std::string untrusted = ShellOutput(run + "'" + (dir / "logs") + "' 2>&1; echo rc=$?");
  EXPECT_NE(untrusted.find("rc=1"), std::string::npos) << "no system store trusts the test's certificate";
  const std::string out =
      ShellOutput(run + "--cafile '" + server->certificate() + "' '" + (dir / "logs") + "' 2>&1; echo rc=$?");
  // The two lines must follow each other directly: the upload is announced only after progress has
  // reached 100.
  EXPECT_NE(out.find("progress 100\nreport uploaded "), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

}  // namespace

// The stand-in's FTP client against pyftpdlib on loopback: the folder is made, the file
// arrives byte for byte, and a refused login or a missing file finishes with NO.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/DiagnosticsStandIn.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ChildProcess;
using testsupport::DiagnosticsStandIn;
using testsupport::TempDir;

constexpr int kStartMs = 20000;  // python3 starts slowly on a loaded machine

// One user with write rights on root; prints "listening PORT" once it accepts.
constexpr const char* kServer = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_user(sys.argv[1], sys.argv[2], sys.argv[3], perm='elradfmw')
FTPHandler.authorizer = authorizer
server = FTPServer(('127.0.0.1', 0), FTPHandler)
print('listening', server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

// Asks the same interpreter that later runs the server, so a module installed for another python3
// doesn't count.
bool HaveFtpServer() { return testsupport::Shell("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") == 0; }

class FtpUpload : public ::testing::Test {
 protected:
  // Brings the server up before the client is set up, because every address the tests use needs
  // its port. Each finish of the client appends one entry to m_results, so the tests see how often
  // it finished as well as how.
  void SetUp() override {
    if (!HaveFtpServer()) GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/install-deps.sh)";
    std::filesystem::create_directory(m_dir / "root");
    m_server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-c", kServer, "uploader", "s3cret", m_dir / "root"},
        m_dir / "server.log");
    // The server binds port 0 and prints the port it was given into this log. The flush in the
    // script matters, as output to a file is otherwise buffered and the line would not appear
    // while the server runs.
    m_port = testsupport::WaitForListeningPort(m_dir / "server.log", kStartMs);
    ASSERT_NE(m_port, 0) << testsupport::ReadFile(m_dir / "server.log");
    m_standIn.SetTimeoutMs(10000);
    m_standIn.setFinishBlock([this](bool ok) { m_results.push_back(ok); });
  }

  std::string Base() const { return "127.0.0.1:" + std::to_string(m_port); }

  // Declared first and so destroyed last, after the server and the client that use files in it.
  TempDir m_dir;
  std::unique_ptr<ChildProcess> m_server;
  uint16_t m_port = 0;
  DiagnosticsStandIn m_standIn;
  std::vector<bool> m_results;
};

TEST_F(FtpUpload, MakesTheFolderAndSendsTheFileByteForByte) {
  std::string body(70000, '\0');
  // The step 31 is odd, so the pattern passes through all 256 byte values, line ends included. A
  // transfer that converted text would change the file.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 + 7);
  testsupport::WriteFile(m_dir / "report.zip", body);
  m_standIn.setUserName("uploader");
  m_standIn.setUserPwd("s3cret");

  // Results are checked right after the two calls, so both uploads must have finished by the time
  // they return. The folder call gets a bare host and port, the file call a full ftp address.
  m_standIn.startCreateDir(Base(), "logs/2026");
  m_standIn.startSendFile("ftp://" + Base() + "/logs/2026", m_dir / "report.zip");

  EXPECT_EQ(m_results, (std::vector<bool>{true, true}));
  EXPECT_TRUE(std::filesystem::is_directory(m_dir / "root/logs/2026"));
  EXPECT_EQ(testsupport::ReadFile(m_dir / "root/logs/2026/report.zip"), body);
}

TEST_F(FtpUpload, FailuresFinishWithNoAndLeaveNothing) {
  testsupport::WriteFile(m_dir / "report.zip", "data");
  struct Case {
    const char* name;
    const char* password;
    const char* file;
  };
  // Each case has one thing wrong: the first names a file that exists, the second logs in
  // correctly.
  const Case cases[] = {
      {"wrong password", "guess", "report.zip"},
      {"missing file", "s3cret", "absent.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one fixture, and the check below expects exactly one result.
    m_results.clear();
    m_standIn.setUserName("uploader");
    m_standIn.setUserPwd(c.password);
    m_standIn.startSendFile(Base() + "/in", m_dir / c.file);
    EXPECT_EQ(m_results, (std::vector<bool>{false}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_dir / "root/in") / c.file));
  }
}

}  // namespace

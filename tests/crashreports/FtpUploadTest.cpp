// FTP uploads into a vsftpd of the test's own: missing folders are made, the file
// arrives byte for byte, and a refused login, a cancelled transfer or a refused store
// are failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/zip/FtpUpload.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ReadFile;

class FtpTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    m_server = testsupport::FtpServer::Start(m_dir, &why);
    if (!m_server) GTEST_SKIP() << why;
    m_account.user = m_server->user();
    m_account.password = m_server->password();
    m_account.timeoutMs = 20000;
    m_account.plain = true;  // the server has no TLS; the account names it as plain
    m_file = m_dir / "report.zip";
    std::string content;
    for (int i = 0; i < 300000; ++i) content += char(i * 7);
    testsupport::WriteFile(m_file, content);
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::FtpServer> m_server;
  platform::FtpAccount m_account;
  std::string m_file;
};

TEST_F(FtpTransfer, MakesMissingFoldersAndSendsTheFileWhole) {
  const auto made = platform::FtpCreateFolder(m_server->host() + "/mac/crash/2026-12-17", m_account);
  EXPECT_TRUE(made.ok) << made.error;
  EXPECT_TRUE(std::filesystem::is_directory(m_server->root() + "/mac/crash/2026-12-17"));
  uint64_t lastSent = 0;
  const auto sent = platform::FtpSendFile("ftp://" + m_server->host() + "/deep/er/", m_file, m_account,
                                          [&](uint64_t sentBytes, uint64_t) {
                                            lastSent = sentBytes;
                                            return true;
                                          });
  ASSERT_TRUE(sent.ok) << sent.error;
  EXPECT_EQ(sent.reply, 226);
  EXPECT_EQ(ReadFile(m_server->root() + "/deep/er/report.zip"), ReadFile(m_file));
  EXPECT_EQ(lastSent, std::filesystem::file_size(m_file));
}

TEST_F(FtpTransfer, FailuresAreReportedAsFailures) {
  platform::FtpAccount wrong = m_account;
  wrong.password = "not-it";
  EXPECT_FALSE(platform::FtpSendFile(m_server->host() + "/a/", m_file, wrong).ok);
  EXPECT_FALSE(platform::FtpCreateFolder(m_server->host() + "/a/", wrong).ok);

  // Cancelled once part of the file reached the server: what arrived is removed.
  const auto cancelled = platform::FtpSendFile(m_server->host() + "/b/", m_file, m_account,
                                               [](uint64_t sent, uint64_t) { return sent < 100000; });
  EXPECT_FALSE(cancelled.ok);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_TRUE(std::filesystem::is_directory(m_server->root() + "/b")) << "the transfer had begun";
  EXPECT_FALSE(std::filesystem::exists(m_server->root() + "/b/report.zip")) << cancelled.error;

  EXPECT_FALSE(platform::FtpSendFile(m_server->host() + "/c/", m_dir / "missing.zip", m_account).ok);

  // A folder the user may not write into: the server refuses the store.
  std::filesystem::create_directories(m_server->root() + "/locked");
  std::filesystem::permissions(m_server->root() + "/locked", std::filesystem::perms::owner_all |
                                                                 std::filesystem::perms::group_exec |
                                                                 std::filesystem::perms::others_exec);
  const auto refused = platform::FtpSendFile(m_server->host() + "/locked/", m_file, m_account);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(std::filesystem::exists(m_server->root() + "/locked/report.zip"));
}

}  // namespace

namespace {

// The time limit is for a stalled transfer, not for a whole one: a large report on a slow
// line keeps going as long as bytes move.
TEST(FtpTransferSlow, ASlowButMovingUploadIsNotCutOff) {
  testsupport::TempDir dir;
  std::string why;
  // Loopback buffers hold megabytes, which the server then drains while the client waits
  // for its reply: a fast enough rate keeps that wait short.
  auto server = testsupport::FtpServer::Start(dir, &why, false, 8 << 20);
  if (!server) GTEST_SKIP() << why;
  const std::string file = dir / "big.zip";
  testsupport::WriteFile(file, std::string(48 << 20, 'z'));  // six seconds at the rate
  platform::FtpAccount account{server->user(), testsupport::FtpServer::password(), true, true, "", 3000};
  const auto sent = platform::FtpSendFile(server->host() + "/s/", file, account);
  ASSERT_TRUE(sent.ok) << sent.error;
  EXPECT_EQ(std::filesystem::file_size(server->root() + "/s/big.zip"), std::filesystem::file_size(file));
}

// A server with TLS: the upload goes encrypted when its certificate is the one trusted,
// and a certificate that does not verify stops it before the account is sent.
TEST(FtpTransferTls, UsesTlsAndChecksTheCertificate) {
  testsupport::TempDir dir;
  std::string why;
  auto server = testsupport::FtpServer::Start(dir, &why, true);
  if (!server) GTEST_SKIP() << why;
  testsupport::WriteFile(dir / "report.zip", "zip bytes");
  platform::FtpAccount account{server->user(), testsupport::FtpServer::password(), true, false, "", 20000};
  const auto refused = platform::FtpSendFile(server->host() + "/t/", dir / "report.zip", account);
  EXPECT_FALSE(refused.ok) << "a certificate nobody trusts does not verify";
  account.caFile = server->certificate();
  const auto sent = platform::FtpSendFile(server->host() + "/t/", dir / "report.zip", account);
  ASSERT_TRUE(sent.ok) << sent.error;
  EXPECT_EQ(ReadFile(server->root() + "/t/report.zip"), "zip bytes");
}

// A server without TLS (or a path that strips AUTH TLS) never gets the account, unless
// the account names it as plain.
TEST(FtpTransferTls, APlainServerIsRefusedUnlessNamedPlain) {
  testsupport::TempDir dir;
  std::string why;
  auto server = testsupport::FtpServer::Start(dir, &why, false);
  if (!server) GTEST_SKIP() << why;
  testsupport::WriteFile(dir / "report.zip", "zip bytes");
  platform::FtpAccount account{server->user(), testsupport::FtpServer::password(), true, false, "", 20000};
  const auto refused = platform::FtpSendFile(server->host() + "/p/", dir / "report.zip", account);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("does not offer TLS"), std::string::npos) << refused.error;
  EXPECT_FALSE(std::filesystem::exists(server->root() + "/p"));
  account.plain = true;
  const auto sent = platform::FtpSendFile(server->host() + "/p/", dir / "report.zip", account);
  ASSERT_TRUE(sent.ok) << sent.error;
}

}  // namespace

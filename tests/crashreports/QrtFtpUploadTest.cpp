// The client's FTP client into a vsftpd of the test's own: folders and files, each start
// answered once on the main loop, a folder that exists counts as made, starts from two
// threads keep their own account and handler, failures at once for what cannot begin,
// TLS verified, a large file through a slow line, and no password in the log. The URL
// rule of its companion as a table.
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TempDir.h"
#include "ui/diagnostics/ftp/NetworkManager.h"
#include "ui/diagnostics/ftp/QRTFtpUpload.h"
#include "ui/foundation/support/UiLog.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// The transfer tests set a user, a password and a finish block on a QRTFtpUpload, then call a
// start method against a local server. The handler from Outcomes records its name and result, and
// the test runs the main loop through WaitFor until enough results are in. Results add up over a
// test, so loops over cases count from what was heard before. The fixture collects log lines too,
// for checks on messages and on the password. A server that cannot start skips the test.
TEST(FtpUrl, SmartUrlForString) {
  struct {
    const char* text;
    std::optional<std::string> url;
  } cases[] = {
      {" FTP://h/x ", "FTP://h/x"},
      {"h/x", "ftp://h/x"},
      {"127.0.0.1:2121/mac/manual", "ftp://127.0.0.1:2121/mac/manual"},
      {"http://h", std::nullopt},
      {"ftps://h", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"h:99999/x", std::nullopt},  // the URL parser refuses the port
      {"ftp://", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NetworkManager::smartFtpURLForString(c.text), c.url) << "'" << c.text << "'";
}

// Outcomes as the handlers heard them, on the main loop.
struct Outcomes {
  std::mutex mutex;
  std::vector<std::pair<std::string, bool>> heard;
  // The returned function holds a pointer to this object and its own copy of the name. The
  // Outcomes must therefore outlive any client that can still answer; as a fixture member it
  // outlives the clients local to a test.
  std::function<void(bool)> handler(const std::string& name) {
    return [this, name](bool ok) {
      EXPECT_TRUE(NSRunLoop::isMainThread());
      std::lock_guard<std::mutex> lock(mutex);
      heard.emplace_back(name, ok);
    };
  }
  // The lock is released before returning. WaitFor calls this between turns of the loop that runs
  // the handlers, and a lock held across a turn would block the handler on the same thread.
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return heard.size();
  }
  // Here n is the total since the test began, not the number of new answers. More than n also
  // passes, so tests that care about a second answer check the exact count themselves. False means
  // the time ran out.
  bool WaitFor(size_t n, uint32_t ms = 30000) {
    return NSRunLoop::runUntil([&] { return count() >= n; }, ms);
  }
};

// The server is not started in SetUp because the tests need different TLS, rate and certificate
// settings. Members are destroyed in reverse order, so m_dir has to stay declared before m_server:
// the folder must outlast the server that runs in it.
class QrtFtpTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUiLogCallback([this](const std::string& line) {
      // Log lines may come from a transfer's thread while the test reads the list.
      std::lock_guard<std::mutex> lock(m_logMutex);
      m_log.push_back(line);
    });
  }
  // The callback captures the fixture, so it has to be gone before the fixture is destroyed.
  void TearDown() override { SetUiLogCallback(nullptr); }
  // The rate is in bytes per second, and 0 leaves it at the default. On failure the reason goes to
  // m_why, which the caller shows when it skips.
  bool Start(bool tls = false, uint64_t maxRate = 0, bool caSigned = false) {
    std::string why;
    m_server = testsupport::FtpServer::Start(m_dir, &why, tls, maxRate, caSigned);
    if (!m_server) m_why = why;
    return m_server != nullptr;
  }
  // Returns a copy, so callers can walk the lines without holding the lock while new ones arrive.
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log;
  }
  bool Logged(const std::string& text) {
    for (const auto& line : Log())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  void ExpectNoPasswordLogged() {
    for (const auto& line : Log()) EXPECT_EQ(line.find(testsupport::FtpServer::password()), std::string::npos) << line;
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::FtpServer> m_server;
  std::string m_why;
  std::mutex m_logMutex;
  std::vector<std::string> m_log;
  Outcomes m_outcomes;
};

TEST_F(QrtFtpTransfer, MakesTheFolderThenSendsTheFileIntoIt) {
  if (!Start()) GTEST_SKIP() << m_why;
  const std::string file = m_dir / "2024-03-01-14-05-09-1234567890123.zip";
  testsupport::WriteFile(file, std::string(300000, 'z'));
  QRTFtpUpload ftp;
  ftp.setUserName(m_server->user());
  ftp.setUserPwd(testsupport::FtpServer::password());
  ftp.setFinishBlock(m_outcomes.handler("dir"));
  // The test does not create /mac/manual itself, so the parents have to be made along with the
  // dated folder. This start names the scheme and the next one leaves it out; both forms must
  // reach the same folder.
  ftp.startCreateDir("ftp://" + m_server->host() + "/mac/manual", "2024-03-01");
  ASSERT_TRUE(m_outcomes.WaitFor(1));
  EXPECT_TRUE(fs::is_directory(m_server->root() + "/mac/manual/2024-03-01"));
  // A folder that is there already counts as made: a second upload on the same day.
  ftp.startCreateDir(m_server->host() + "/mac/manual", "2024-03-01");
  // The finish block was not set again: it stays in place for later starts until replaced.
  ASSERT_TRUE(m_outcomes.WaitFor(2));
  ftp.setFinishBlock(m_outcomes.handler("file"));
  ftp.startSendFile(m_server->host() + "/mac/manual/2024-03-01/", file);
  ASSERT_TRUE(m_outcomes.WaitFor(3));
  // A condition that is never true keeps the loop running for the full 200 ms, so a surplus answer
  // would be in the list before the comparison.
  NSRunLoop::runUntil([] { return false; }, 200);  // nothing more arrives
  const std::vector<std::pair<std::string, bool>> expected = {{"dir", true}, {"dir", true}, {"file", true}};
  EXPECT_EQ(m_outcomes.heard, expected);
  EXPECT_EQ(ReadFile(m_server->root() + "/mac/manual/2024-03-01/" + fs::path(file).filename().string()), ReadFile(file));
  EXPECT_TRUE(Logged("create success"));
  EXPECT_TRUE(Logged("Stop:upload success"));
  // The manager is shared by the whole process, so a start without its matching end would leave
  // the count above zero here.
  EXPECT_EQ(NetworkManager::sharedInstance().networkOperationCount(), 0u);
  ExpectNoPasswordLogged();
}

TEST_F(QrtFtpTransfer, AnEmptyFileEndsWithUploadSuccess) {
  if (!Start()) GTEST_SKIP() << m_why;
  const std::string file = m_dir / "empty.zip";
  testsupport::WriteFile(file, "");
  QRTFtpUpload ftp;
  ftp.setUserName(m_server->user());
  ftp.setUserPwd(testsupport::FtpServer::password());
  ftp.setFinishBlock(m_outcomes.handler("file"));
  ftp.startSendFile(m_server->host() + "/in/", file);
  ASSERT_TRUE(m_outcomes.WaitFor(1));
  // No data bytes move for this file, so success cannot be made to depend on having sent some.
  EXPECT_TRUE(m_outcomes.heard[0].second);
  EXPECT_TRUE(fs::exists(m_server->root() + "/in/empty.zip"));
  EXPECT_EQ(fs::file_size(m_server->root() + "/in/empty.zip"), 0u);
  EXPECT_TRUE(Logged("Stop:upload success"));
}

TEST_F(QrtFtpTransfer, EveryFailureAnswersOnceWithFalse) {
  if (!Start()) GTEST_SKIP() << m_why;
  const std::string file = m_dir / "a.zip";
  testsupport::WriteFile(file, "data");
  const std::string host = m_server->host();
  struct {
    const char* name;
    std::string password;
    std::function<void(QRTFtpUpload&)> start;
  } cases[] = {
      {"wrong password", "not-it", [&](QRTFtpUpload& f) { f.startSendFile(host + "/x/", file); }},
      {"wrong password, folder", "not-it", [&](QRTFtpUpload& f) { f.startCreateDir(host + "/x", "d"); }},
      {"http address", testsupport::FtpServer::password(), [&](QRTFtpUpload& f) { f.startSendFile("http://" + host + "/x/", file); }},
      {"empty address", testsupport::FtpServer::password(), [&](QRTFtpUpload& f) { f.startCreateDir("", "d"); }},
      {"missing file", testsupport::FtpServer::password(),
       [&](QRTFtpUpload& f) { f.startSendFile(host + "/x/", m_dir / "none.zip"); }},
      {"server down", testsupport::FtpServer::password(), [&](QRTFtpUpload& f) { f.startSendFile("127.0.0.1:1/x/", file); }},
      // A published address may carry an account of its own: it is no more logged.
      {"address with an account, server down", testsupport::FtpServer::password(),
       [&](QRTFtpUpload& f) {
         // The address carries the server's real password because that is the string
         // ExpectNoPasswordLogged looks for.
         f.startSendFile("ftp://someone:" + testsupport::FtpServer::password() + "@127.0.0.1:1/x/", file);
       }},
  };
  QRTFtpUploadSettings settings;
  // Well below the 30 seconds WaitFor allows, so an attempt that times out still answers within
  // the wait.
  settings.timeoutMs = 10000;
  // One client serves all the cases, so a failed start must leave it fit for the next one.
  QRTFtpUpload ftp(settings);
  ftp.setUserName(m_server->user());
  size_t n = 0;
  for (const auto& c : cases) {
    ftp.setUserPwd(c.password);
    ftp.setFinishBlock(m_outcomes.handler(c.name));
    c.start(ftp);
    ASSERT_TRUE(m_outcomes.WaitFor(++n)) << c.name;
    // Gives a second answer 50 ms to turn up before the exact count is checked.
    NSRunLoop::runUntil([] { return false; }, 50);
    ASSERT_EQ(m_outcomes.count(), n) << c.name << " answered more than once";
    EXPECT_EQ(m_outcomes.heard.back(), std::make_pair(std::string(c.name), false));
  }
  EXPECT_FALSE(fs::exists(m_server->root() + "/x/a.zip"));
  ExpectNoPasswordLogged();
}

TEST_F(QrtFtpTransfer, StartsFromTwoThreadsKeepTheirOwnAccountAndHandler) {
  if (!Start()) GTEST_SKIP() << m_why;
  const std::string crash = m_dir / "crash.zip", manual = m_dir / "manual.zip";
  testsupport::WriteFile(crash, std::string(2000000, 'c'));
  testsupport::WriteFile(manual, std::string(2000000, 'm'));
  QRTFtpUpload ftp;
  // The background task with a wrong password, the main thread with the right one,
  // their settings and starts interleaved.
  std::mutex step;
  std::condition_variable turn;
  // Stage 1 means the task has made its settings, stage 2 that the main thread has made its own
  // after them. The task starts its upload only at stage 2.
  int stage = 0;
  std::thread task([&] {
    ftp.setUserName(m_server->user());
    ftp.setUserPwd("not-it");
    ftp.setFinishBlock(m_outcomes.handler("crash"));
    {
      std::unique_lock<std::mutex> lock(step);
      stage = 1;
      turn.notify_all();
      // The wait releases the lock so the main thread can go on. If the client kept a single set
      // of settings, the main thread's would now have replaced the task's, and the crash upload
      // would log in and answer as "manual".
      turn.wait(lock, [&] { return stage == 2; });
    }
    ftp.startSendFile(m_server->host() + "/mac/crash/", crash);
  });
  {
    std::unique_lock<std::mutex> lock(step);
    turn.wait(lock, [&] { return stage == 1; });
  }
  ftp.setUserName(m_server->user());
  ftp.setUserPwd(testsupport::FtpServer::password());
  ftp.setFinishBlock(m_outcomes.handler("manual"));
  {
    std::lock_guard<std::mutex> lock(step);
    stage = 2;
    turn.notify_all();
  }
  ftp.startSendFile(m_server->host() + "/mac/manual/", manual);
  // Joined before the first ASSERT, since leaving the test with a joinable std::thread would
  // terminate the process.
  task.join();
  ASSERT_TRUE(m_outcomes.WaitFor(2));
  NSRunLoop::runUntil([] { return false; }, 100);
  ASSERT_EQ(m_outcomes.count(), 2u);
  // Either transfer may end first, so results are matched by name and not by position.
  for (const auto& [name, ok] : m_outcomes.heard) EXPECT_EQ(ok, name == "manual") << name;
  EXPECT_EQ(ReadFile(m_server->root() + "/mac/manual/manual.zip"), ReadFile(manual));
  EXPECT_FALSE(fs::exists(m_server->root() + "/mac/crash/crash.zip"));
}

TEST_F(QrtFtpTransfer, TwoStartsFromOneThreadBothArrive) {
  if (!Start()) GTEST_SKIP() << m_why;
  const std::string a = m_dir / "a.zip", b = m_dir / "b.zip";
  testsupport::WriteFile(a, std::string(1000000, 'a'));
  testsupport::WriteFile(b, std::string(1000000, 'b'));
  QRTFtpUpload ftp;
  ftp.setUserName(m_server->user());
  ftp.setUserPwd(testsupport::FtpServer::password());
  ftp.setFinishBlock(m_outcomes.handler("a"));
  ftp.startSendFile(m_server->host() + "/d/", a);
  // The first upload may still be running here. Its start must have taken the handler "a" with it,
  // or both answers would arrive as "b".
  ftp.setFinishBlock(m_outcomes.handler("b"));
  ftp.startSendFile(m_server->host() + "/d/", b);
  ASSERT_TRUE(m_outcomes.WaitFor(2));
  const std::vector<std::pair<std::string, bool>> expected = {{"a", true}, {"b", true}};
  // The order counts as well: the first start has to answer first.
  EXPECT_EQ(m_outcomes.heard, expected);
  EXPECT_EQ(ReadFile(m_server->root() + "/d/a.zip"), ReadFile(a));
  EXPECT_EQ(ReadFile(m_server->root() + "/d/b.zip"), ReadFile(b));
}

// The server's certificate is verified: one a CA the client trusts signed passes; the
// same without that trust, and a self-signed one, fail.
TEST_F(QrtFtpTransfer, TlsIsVerified) {
  const std::string file = m_dir / "t.zip";
  testsupport::WriteFile(file, "secret logs");
  // The test CA of a first server, trusted below while a self-signed server answers.
  std::string testCa;
  struct {
    const char* name;
    bool caSigned;
    bool trustTestCa;
    bool ok;
  } cases[] = {
      {"signed by the trusted test CA", true, true, true},
      {"signed by a CA not trusted", true, false, false},
      {"self-signed, the test CA trusted", false, true, false},
      {"self-signed, nothing trusted", false, false, false},
  };
  // A CA-signed row has to come first, because that pass fills testCa for the later rows that
  // trust it.
  for (const auto& c : cases) {
    testsupport::TempDir serverDir;
    std::string why;
    // The previous server is stopped before the next one starts.
    m_server.reset();
    m_server = testsupport::FtpServer::Start(serverDir, &why, true, 0, c.caSigned);
    if (!m_server) GTEST_SKIP() << why;
    if (c.caSigned && testCa.empty()) {
      testCa = m_dir / "test-ca.pem";
      // Copied into the fixture's folder because serverDir is deleted at the end of this pass.
      std::filesystem::copy_file(m_server->certificate(), testCa);
    }
    QRTFtpUploadSettings settings;
    settings.caFile = c.trustTestCa ? testCa : "";
    settings.timeoutMs = 10000;
    QRTFtpUpload ftp(settings);
    ftp.setUserName(m_server->user());
    ftp.setUserPwd(testsupport::FtpServer::password());
    ftp.setFinishBlock(m_outcomes.handler(c.name));
    const size_t before = m_outcomes.count();
    ftp.startSendFile(m_server->host() + "/d/", file);
    ASSERT_TRUE(m_outcomes.WaitFor(before + 1)) << c.name;
    EXPECT_EQ(m_outcomes.heard.back().second, c.ok) << c.name;
    EXPECT_EQ(std::filesystem::exists(m_server->root() + "/d/t.zip"), c.ok) << c.name;
    // The server is a fixture member but its folder belongs to this pass, so it must stop before
    // serverDir goes.
    m_server.reset();
  }
  ExpectNoPasswordLogged();
}

TEST_F(QrtFtpTransfer, ASettingDemandsTls) {
  if (!Start()) GTEST_SKIP() << m_why;
  const std::string file = m_dir / "t.zip";
  testsupport::WriteFile(file, "logs");
  // The server offers no TLS in either pass. Without the setting the client goes on in plain and
  // succeeds; with it the same upload must fail.
  for (bool required : {false, true}) {
    QRTFtpUploadSettings settings;
    settings.tlsRequired = required;
    settings.timeoutMs = 10000;
    QRTFtpUpload ftp(settings);
    ftp.setUserName(m_server->user());
    ftp.setUserPwd(testsupport::FtpServer::password());
    ftp.setFinishBlock(m_outcomes.handler(required ? "required" : "tried"));
    const size_t before = m_outcomes.count();
    ftp.startSendFile(m_server->host() + "/" + (required ? "r" : "t") + "/", file);
    ASSERT_TRUE(m_outcomes.WaitFor(before + 1));
    EXPECT_EQ(m_outcomes.heard.back().second, !required) << "TLS required: " << required;
  }
}

TEST_F(QrtFtpTransfer, ALargeFileThroughASlowLineArrivesWhole) {
  // 25 MiB per second for a file of 50 MiB makes about two seconds of transfer.
  if (!Start(false, 25u << 20)) GTEST_SKIP() << m_why;
  const std::string file = m_dir / "big.zip";
  // Random bytes do not repeat, so a block lost, doubled or misplaced changes the checksum.
  ASSERT_EQ(testsupport::Shell("head -c 52428800 /dev/urandom > '" + file + "'"), 0);
  QRTFtpUpload ftp;
  ftp.setUserName(m_server->user());
  ftp.setUserPwd(testsupport::FtpServer::password());
  ftp.setFinishBlock(m_outcomes.handler("big"));
  ftp.startSendFile(m_server->host() + "/big/", file);
  ASSERT_TRUE(m_outcomes.WaitFor(1, 60000));
  EXPECT_TRUE(m_outcomes.heard[0].second);
  // Comparing checksums keeps a mismatch to two short lines instead of printing both files.
  const auto sum = [](const std::string& path) {
    return testsupport::ShellOutput("sha256sum < '" + path + "' | cut -d' ' -f1");
  };
  EXPECT_EQ(sum(m_server->root() + "/big/big.zip"), sum(file));
}

// Closing the client mid-transfer does not wait for a slow line to finish: the transfer
// stops, its handler hears false, and nothing of the file stays on the server.
TEST_F(QrtFtpTransfer, ClosingStopsTheRunningTransfer) {
  // At 1 MiB per second the 20 MiB file would need about 20 seconds, so the transfer is far from
  // done when the client is closed after 1.5 seconds.
  if (!Start(false, 1u << 20)) GTEST_SKIP() << m_why;
  const std::string file = m_dir / "long.zip";
  ASSERT_EQ(testsupport::Shell("head -c 20971520 /dev/urandom > '" + file + "'"), 0);
  // Held by pointer so that the moment of destruction can be chosen and timed.
  auto ftp = std::make_unique<QRTFtpUpload>();
  ftp->setUserName(m_server->user());
  ftp->setUserPwd(testsupport::FtpServer::password());
  ftp->setFinishBlock(m_outcomes.handler("long"));
  ftp->startSendFile(m_server->host() + "/long/", file);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto closing = std::chrono::steady_clock::now();
  ftp.reset();
  // Waiting for the rest of the file would take many seconds more, well past this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(5));
  // The main loop has not run since the start, so the answer is collected here, after the client
  // is gone. The handler touches m_outcomes and not the client.
  ASSERT_TRUE(m_outcomes.WaitFor(1, 10000));
  EXPECT_FALSE(m_outcomes.heard[0].second);
  EXPECT_FALSE(std::filesystem::exists(m_server->root() + "/long/long.zip"));
}

}  // namespace

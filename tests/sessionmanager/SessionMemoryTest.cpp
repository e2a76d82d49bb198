// Sessions that open, exchange and close over and over, as a server sees them for days:
// what the pools hold must follow the peak in use at once, never the number of messages
// that went through. 100 sessions in rounds of 10, each echoing 1,000 messages of 800
// bytes through the fake server, over every transport, plain and ciphered.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/ClockSteps.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/EchoTraffic.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PoolCensus.h"
#include "tests/support/TempDir.h"

namespace {

using sessiontest::ClientManager;
using sessiontest::Framework;
using testsupport::EchoTraffic;
using testsupport::FakeServer;
using testsupport::FakeServerAction;
using testsupport::PoolCensusEntry;

constexpr uint16_t kPlainApp = 51;
constexpr uint16_t kCipherApp = 52;
constexpr int kMemoryRounds = 10;
constexpr int kSessionsPerRound = 10;
constexpr uint32_t kMessagesPerSession = 1000;
constexpr uint32_t kMessageSize = 800;
constexpr uint32_t kWindow = 8;
// Buffers a message may hold at once: the sender's kept copy, the packet in the socket
// layer's queue, the receiver's read buffer and its event. A leak of one buffer in a
// hundred messages still shows as 900 more.
constexpr uint64_t kBuffersPerMessage = 4;
constexpr uint64_t kOnTheWay = kSessionsPerRound * kWindow * 2 * kBuffersPerMessage;
constexpr auto kRoundTimeout = std::chrono::seconds(120);

struct MemoryTransport {
  const char* protocol;  // of the address link
  int32_t type;
  bool lossy;  // an echo may be lost on the way
};
constexpr MemoryTransport kTransports[] = {
    {"TCP", SESSION_TYPE_DATAGRAM, false},
    {"TCP", SESSION_TYPE_RELIABLE, false},
    {"UDP", SESSION_TYPE_DATAGRAM, true},
    {"KCP", SESSION_TYPE_STREAM, false},
};

class SessionMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ClientManager(), nullptr);
    ASSERT_TRUE(server.IsStarted());
    // Runs as sessiontool's server does.
    server.KeepRecords(false);
    server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
    ASSERT_TRUE(server.AddApplication(kPlainApp, SESSION_SECURITY_NONE));
    ASSERT_TRUE(server.AddApplication(kCipherApp, SESSION_SECURITY_AES_ECB));
    ASSERT_NE(server.ListenTcp(), 0);
    ASSERT_NE(server.ListenUdp(), 0);
  }

  std::vector<PoolCensusEntry> Census() {
    return testsupport::TakePoolCensus(Framework(), {{"client", ClientManager()}, {"server", server.Manager()}});
  }

  uint64_t SessionsInUse() {
    uint64_t inUse = 0;
    for (const PoolCensusEntry& e : Census())
      if (e.name.ends_with(".sessions")) inUse += e.counts.inUse;
    return inUse;
  }

  // kSessionsPerRound sessions at once over every transport, plain and ciphered, each
  // echoing kMessagesPerSession messages; returns once both ends closed them all and
  // their deferred deletions ran.
  void RunRound(int round) {
    for (int i = 0; i < kSessionsPerRound; ++i) {
      const int n = round * kSessionsPerRound + i;
      const MemoryTransport& t = kTransports[n % std::size(kTransports)];
      const uint16_t app = (n / std::size(kTransports)) % 2 ? kCipherApp : kPlainApp;
      const std::string link = std::string(t.protocol) == "TCP" ? server.AddrLink() : server.UdpAddrLink(t.protocol);
      ASSERT_NE(traffic.Open(link, t.type, app, kMessagesPerSession, t.lossy), 0) << "session " << n;
    }
    std::vector<EchoTraffic::Finished> finished;
    const auto deadline = std::chrono::steady_clock::now() + kRoundTimeout;
    while (finished.size() < size_t(kSessionsPerRound)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "round " << round << " did not finish";
      for (const EchoTraffic::Finished& f : traffic.Step(std::chrono::milliseconds(20))) {
        EXPECT_FALSE(f.failed) << "session " << f.id << ": " << f.reason << " after " << f.echoed << " echoes";
        finished.push_back(f);
      }
    }
    uint32_t sent = 0, echoed = 0;
    for (const EchoTraffic::Finished& f : finished) {
      sent += f.sent;
      echoed += f.echoed;
      traffic.Close(f.id);
    }
    EXPECT_EQ(sent, uint32_t(kSessionsPerRound) * kMessagesPerSession) << "round " << round;
    EXPECT_GE(echoed, sent * 9 / 10) << "round " << round;
    messages += sent;
    // A reliable session says its bye once its last data is acknowledged, which may wait
    // for the peer's next housekeeping tick; closed sessions are deleted 15 s after. A
    // datagram bye lost on a loaded machine leaves the server its 60 s time-out.
    const int64_t moved = sessiontest::MoveClockUntil(
        [&] { return server.OpenSessions().empty() && SessionsInUse() == 0; }, 100000, 1000);
    ASSERT_GE(moved, 0) << "round " << round << ": " << server.OpenSessions().size()
                        << " server sessions open, " << SessionsInUse() << " in the pools";
  }

  FakeServer server{Framework()};
  EchoTraffic traffic{ClientManager(), {kMessageSize, kWindow}};
  uint64_t messages = 0;
};

TEST_F(SessionMemoryTest, PoolsHoldNoMoreAfterAHundredThousandMessagesThanAfterTenThousand) {
  RunRound(0);
  if (HasFatalFailure()) return;
  ASSERT_EQ(messages, 10000u);
  const std::vector<PoolCensusEntry> warm = Census();
  for (int round = 1; round < kMemoryRounds; ++round) {
    RunRound(round);
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(messages, 100000u);
  const std::vector<PoolCensusEntry> end = Census();

  ASSERT_EQ(warm.size(), end.size());
  for (size_t i = 0; i < end.size(); ++i) {
    const PoolCensusEntry& w = warm[i];
    const PoolCensusEntry& e = end[i];
    std::printf("%-18s in use %6llu -> %6llu   held %6llu -> %6llu\n", e.name.c_str(),
                (unsigned long long)w.counts.inUse, (unsigned long long)e.counts.inUse,
                (unsigned long long)w.counts.held, (unsigned long long)e.counts.held);
    // A later round may have more on the way at once than the first did: at most every
    // session's window in each direction.
    EXPECT_LE(e.counts.held, w.counts.held + kOnTheWay) << e.name;
    // Idle again: nothing handed out for a message or a session stays out.
    EXPECT_LE(e.counts.inUse, w.counts.inUse) << e.name;
  }
  EXPECT_EQ(server.RecordCount(), 0u) << "a server that keeps no records holds nothing per message";
}

// Resident kB of a process; -1 when it cannot be read.
long ResidentKb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The server of `sessiontool`, run for long by hand and by the soak, keeps nothing per
// message: after a warm-up client, more clients' messages leave its memory where it was.
// Kept, each run's messages alone would add kMessages * kSize bytes.
TEST(SessionToolServerMemory, StaysFlatWhileClientsComeAndGo) {
  constexpr int kMessages = 500;
  constexpr int kSize = 30000;
  constexpr int kRuns = 3;
  // Two runs' messages kept would be 29,297 kB. The pools hold up to their peak in flight,
  // which can differ between runs by at most one run's messages (14,648 kB); the
  // allocator's arenas add some hundreds of kB on a loaded machine, so the bound is one
  // and a half runs, still well under what keeping the messages would add.
  constexpr long kAllowedGrowthKb = long(kMessages) * kSize * 3 / 2 / 1024;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's allocator keeps caches and shadow memory of its own that grow with
  // the traffic: the resident size tells only in the plain build.
  GTEST_SKIP() << "resident size is measured in the plain build";
#endif
  testsupport::TempDir dir;
  const std::string serverOut = dir / "server";
  testsupport::ChildProcess server(
      {SESSIONTOOL_PATH, "server", "--port", "0", "--app", "12", "--sec", "0"}, serverOut);
  const uint16_t port = testsupport::WaitForListeningPort(serverOut, 30000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(serverOut);
  long afterWarmUp = -1;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    const std::string clientOut = dir / ("client" + std::to_string(run));
    testsupport::ChildProcess client({SESSIONTOOL_PATH, "client", "--addr", "127.0.0.1:" + std::to_string(port),
                                      "--app", "12", "--sec", "0", "--count", std::to_string(kMessages), "--size",
                                      std::to_string(kSize)},
                                     clientOut);
    ASSERT_EQ(client.Wait(120000), 0) << testsupport::ReadFile(clientOut);
    if (run == 0) afterWarmUp = ResidentKb(server.pid());
  }
  const long last = ResidentKb(server.pid());
  ASSERT_GT(afterWarmUp, 0);
  EXPECT_LT(last - afterWarmUp, kAllowedGrowthKb) << "after the warm-up " << afterWarmUp << " kB, at the end " << last
                                                  << " kB";
}

}  // namespace

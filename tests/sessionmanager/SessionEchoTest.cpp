// Sessions at full speed: sessiontool's client and server in separate processes, and two
// session managers in this process, one sending as fast as SendData takes messages and
// one echoing. Every echo must come back intact, once and in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/WPoolPoison.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempDir.h"

namespace {

using sessiontest::ClientManager;
using sessiontest::Framework;
using testsupport::FakeServer;
using testsupport::FakeServerAction;
using testsupport::FakeServerReceived;

// --- sessiontool in two processes ---

struct ToolCase {
  // Becomes the last part of the test's name through ToolCaseName, so it must be unique within its
  // suite and hold only characters googletest accepts there, meaning letters, digits and
  // underscores.
  const char* name;
  const char* transport;
  // Passed as --sec to the server and to every client of the case, so both ends run with the same
  // setting.
  int security;
  int size;
  int clients;  // processes at once against one server
};

// Each client process runs 20 sessions of 3,000 messages one after the other (a fresh
// session each, one framework start), as a meeting's burst sends them.
constexpr int kToolMessages = 3000;
constexpr int kToolRuns = 20;

// How often `text` occurs in `output`.
size_t Occurrences(const std::string& output, const std::string& text) {
  // The text must not be empty, as the search would then never move on. It resumes after the end
  // of each match, so matches that overlap count once: "\nok 3000\nok 3000\n" holds "\nok 3000\n"
  // one time, because the middle newline is used up. The count equals the number of runs only
  // while another line stands between two such lines.
  size_t n = 0;
  for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size())) ++n;
  return n;
}

class SessionToolEchoTest : public ::testing::TestWithParam<ToolCase> {
 protected:
  // Belongs to the fixture, so it is destroyed after the test body's child processes, whose output
  // files lie in it.
  testsupport::TempDir dir;
};

TEST_P(SessionToolEchoTest, EveryEchoComesBackOnceAndInOrder) {
  const ToolCase& c = GetParam();
  const std::string serverOut = dir / "server";
  // Port 0 lets the system pick a free port, so cases running side by side do not collide. The
  // port really in use is then read from the server's output file.
  testsupport::ChildProcess server({SESSIONTOOL_PATH, "server", "--port", "0", "--app", "7", "--sec",
                                    std::to_string(c.security), "--transport", c.transport},
                                   serverOut);
  const uint16_t port = testsupport::WaitForListeningPort(serverOut, 30000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(serverOut);
  // The newlines at both ends pin the match to a whole line, so "ok 30001" or a longer line ending
  // in "ok 3000" is not counted.
  const std::string ok = "\nok " + std::to_string(kToolMessages) + "\n";
  const std::string counts =
      "\nsent " + std::to_string(kToolMessages) + " echoes " + std::to_string(kToolMessages) + "\n";
  const std::string allPassed = "runs " + std::to_string(kToolRuns) + " passed " + std::to_string(kToolRuns) + "\n";
  std::vector<std::unique_ptr<testsupport::ChildProcess>> clients;
  std::vector<std::string> outputs;
  // All clients are started before the first one is waited for, so they load the server together.
  // With eight clients that is 8 x 20 x 3,000 = 480,000 messages for one server. The entries of
  // outputs and clients share an index.
  for (int i = 0; i < c.clients; ++i) {
    outputs.push_back(dir / ("client-" + std::to_string(i)));
    clients.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{SESSIONTOOL_PATH, "client", "--addr", "127.0.0.1:" + std::to_string(port), "--app",
                                 "7", "--sec", std::to_string(c.security), "--count", std::to_string(kToolMessages),
                                 "--size", std::to_string(c.size), "--transport", c.transport, "--runs",
                                 std::to_string(kToolRuns)},
        outputs.back()));
  }
  for (int i = 0; i < c.clients; ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    // The 120 seconds apply to each wait in turn, not to the whole loop. The checks below are
    // EXPECT, so one bad client does not keep the others from being examined.
    const int rc = clients[size_t(i)]->Wait(120000);
    const std::string output = testsupport::ReadFile(outputs[size_t(i)]);
    EXPECT_EQ(rc, 0) << output;
    // Every run's own verdict, not only the summary.
    EXPECT_EQ(Occurrences(output, counts), size_t(kToolRuns)) << output;
    EXPECT_EQ(Occurrences(output, ok), size_t(kToolRuns)) << output;
    EXPECT_EQ(Occurrences(output, "FAIL"), 0u) << output;
    EXPECT_EQ(output.find("first mismatch"), std::string::npos) << output;
    EXPECT_NE(output.find(allPassed), std::string::npos) << output;
  }
}

auto ToolCaseName = [](const ::testing::TestParamInfo<ToolCase>& p) { return std::string(p.param.name); };

// Three parts, so that a parallel test run takes them side by side.
INSTANTIATE_TEST_SUITE_P(Modes, SessionToolEchoTest,
                         ::testing::Values(ToolCase{"TcpNone800", "tcp", 0, 800, 1},
                                           ToolCase{"TcpXor800", "tcp", 1, 800, 1},
                                           ToolCase{"TcpAes800", "tcp", 2, 800, 1},
                                           ToolCase{"TcpSm4800", "tcp", 3, 800, 1}),
                         ToolCaseName);
INSTANTIATE_TEST_SUITE_P(Shapes, SessionToolEchoTest,
                         ::testing::Values(ToolCase{"TcpNone100", "tcp", 0, 100, 1},
                                           ToolCase{"TcpNone16K", "tcp", 0, 16384, 1},
                                           ToolCase{"TcpAesEightClients", "tcp", 2, 800, 8}),
                         ToolCaseName);
INSTANTIATE_TEST_SUITE_P(Kcp, SessionToolEchoTest,
                         ::testing::Values(ToolCase{"KcpNone800", "kcp", 0, 800, 1},
                                           ToolCase{"KcpAes800", "kcp", 2, 800, 1}),
                         ToolCaseName);

// --- two session managers in this process ---

// The number a message carries in its first four bytes, and bytes that depend on it.
std::vector<uint8_t> Numbered(uint32_t n, uint32_t size) {
  // The size must be at least 4, since the number is written over the first four bytes, high byte
  // first. For n = 258 these are 0, 0, 1, 2, and byte 4 is (258 * 13 + 4 * 5) mod 256 = 46. The
  // pattern behind the number repeats every 256 messages; the number itself tells those apart.
  std::vector<uint8_t> bytes(size);
  for (uint32_t j = 0; j < size; ++j) bytes[j] = uint8_t(n * 13 + j * 5);
  bytes[0] = uint8_t(n >> 24);
  bytes[1] = uint8_t(n >> 16);
  bytes[2] = uint8_t(n >> 8);
  bytes[3] = uint8_t(n);
  return bytes;
}

struct StressCase {
  const char* name;
  // "TCP" selects the TCP listener; any other value selects the UDP listener and is handed to
  // UdpAddrLink.
  const char* protocol;  // of the link
  int32_t sessionType;
  uint8_t security;
  uint32_t size;
};

class SessionFullSpeedTest : public ::testing::TestWithParam<StressCase> {
 protected:
  // Switched on before each case and off again after it, so the setting does not carry over into
  // other tests.
  void SetUp() override { WBASELIB::SetPoolPoisonOnRelease(true); }
  void TearDown() override { WBASELIB::SetPoolPoisonOnRelease(false); }
};

TEST_P(SessionFullSpeedTest, EchoesOfAFullSpeedSenderComeBackIntactOnceAndInOrder) {
  const StressCase& c = GetParam();
  constexpr uint32_t kMessages = 2000;
  FakeServer server(Framework());
  ASSERT_TRUE(server.IsStarted());
  ISessionManager2* serverManager = server.Manager();
  // The echoes leave from a thread of their own, each retried on E_PENDING as long as it
  // takes, while the server's events go on being read: a reliable session's window opens
  // only with the acknowledgements that come in among them, so an echo that held up the
  // reading could wait for ever.
  // Shared with the responder, which the server may still call while this test unwinds.
  struct EchoQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<uint16_t, std::vector<uint8_t>>> echoes;
    bool stop = false;
  };
  auto queue = std::make_shared<EchoQueue>();
  std::thread echoer([queue, serverManager] {
    // The lock is held except while waiting and while sending, so the responder can queue new
    // echoes during a long retry. With this one thread taking from the front, echoes are sent in
    // the order they were queued.
    std::unique_lock<std::mutex> hold(queue->mutex);
    for (;;) {
      queue->wake.wait(hold, [&] { return queue->stop || !queue->echoes.empty(); });
      // Stop is looked at before the queue, so echoes still waiting at that point are discarded.
      if (queue->stop) return;
      auto [session, bytes] = std::move(queue->echoes.front());
      queue->echoes.pop_front();
      hold.unlock();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // The result is not checked here: an echo that could not be sent shows up at the client as a
      // gap in the numbers or a count that stays short. This loop does not look at stop either, so
      // a join can last until the 30 seconds are over.
      HRESULT hr = serverManager->SendData(session, bytes.data(), uint32_t(bytes.size()));
      while (hr == E_PENDING && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
        hr = serverManager->SendData(session, bytes.data(), uint32_t(bytes.size()));
      }
      hold.lock();
    }
  });
  // Stopped and joined before the server (declared before it) goes.
  struct StopEchoer {
    std::shared_ptr<EchoQueue> queue;
    std::thread& thread;
    // Being a destructor, this also runs when an ASSERT leaves the test early; destroying a thread
    // that is still joinable would end the process.
    ~StopEchoer() {
      {
        // Set under the mutex so that the change cannot fall between the echoer's check of its
        // condition and its going to sleep, where the notification would be lost.
        std::lock_guard<std::mutex> hold(queue->mutex);
        queue->stop = true;
      }
      queue->wake.notify_all();
      thread.join();
    }
  } stopEchoer{queue, echoer};
  server.SetResponder([queue](const FakeServerReceived& m) {
    {
      std::lock_guard<std::mutex> hold(queue->mutex);
      queue->echoes.emplace_back(m.sessionId, m.data);
    }
    queue->wake.notify_one();
    return std::vector<FakeServerAction>{};
  });
  server.KeepRecords(false);
  ASSERT_TRUE(server.AddApplication(7, c.security));
  const bool tcp = std::string(c.protocol) == "TCP";
  ASSERT_NE(tcp ? server.ListenTcp() : server.ListenUdp(), 0);
  const std::string link = tcp ? server.AddrLink() : server.UdpAddrLink(c.protocol);

  ISessionManager2* client = ClientManager();
  auto dropped = [&] {
    return static_cast<CWSessionManager*>(client)->GetDroppedEventCount() +
           static_cast<CWSessionManager*>(serverManager)->GetDroppedEventCount();
  };
  // Only the growth during this test counts, so drops already on the counters do not fail it.
  const uint64_t droppedBefore = dropped();
  std::atomic<bool> created{false};
  std::atomic<bool> failed{false};
  std::atomic<uint32_t> inOrder{0};
  // -1 means no mismatch yet. The type is 64 bits wide so that every 32-bit message number can be
  // stored beside it.
  std::atomic<int64_t> firstBad{-1};
  testsupport::SessionEventPump pump(client, [&](uint32_t, SESSION_EVENT2* event) {
    if (event->type == SESSION_EVENT_CREATED) created = true;
    if (event->type == SESSION_EVENT_CREATEFAIL || event->type == SESSION_EVENT_CLOSED) failed = true;
    if (event->type != SESSION_EVENT_DATA || firstBad.load() >= 0) return;
    // The next echo must carry exactly the number of echoes accepted so far, so a lost, repeated
    // or swapped one fails at once. If echo 5 is lost, 6 arrives while inOrder is 5, and the
    // report reads "expected 5 received 6". Equal numbers in the report mean that the length or
    // the other bytes were wrong.
    const uint32_t n = inOrder.load();
    const std::vector<uint8_t> want = Numbered(n, c.size);
    // The length is compared first, so memcmp never reads past the end of a shorter event.
    if (event->length == c.size && std::memcmp(event->data, want.data(), c.size) == 0) {
      inOrder = n + 1;
    } else {
      // An event too short to hold a number is recorded as 4294967295. Once this is set, later
      // data is ignored, so the first mismatch is the one reported.
      firstBad = event->length >= 4 ? int64_t(uint32_t(event->data[0]) << 24 | uint32_t(event->data[1]) << 16 |
                                              uint32_t(event->data[2]) << 8 | event->data[3])
                                    : int64_t(0xFFFFFFFF);
    }
  });
  const WBASE_NOTIFY notify = pump.Notify();
  const uint16_t id = client->CreateSession(link.c_str(), c.sessionType, 7, &notify);
  ASSERT_NE(id, 0);
  const auto connectBy = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!created && !failed && std::chrono::steady_clock::now() < connectBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(created.load());

  uint32_t sent = 0;
  uint64_t pendings = 0;
  const auto sendBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A mismatch ends the sending early. The counter rises only after S_OK, so it equals the number
  // of messages SendData accepted.
  for (; sent < kMessages && firstBad.load() < 0 && std::chrono::steady_clock::now() < sendBy; ++sent) {
    const std::vector<uint8_t> bytes = Numbered(sent, c.size);
    HRESULT hr = client->SendData(id, bytes.data(), c.size);
    // The same message is offered again until it is taken, which keeps the numbers without gaps.
    // If the deadline passes first, hr is still E_PENDING and the assertion below names the
    // message.
    while (hr == E_PENDING && std::chrono::steady_clock::now() < sendBy) {
      ++pendings;
      std::this_thread::yield();
      hr = client->SendData(id, bytes.data(), c.size);
    }
    ASSERT_EQ(hr, S_OK) << "message " << sent;
  }
  // Echoes that stop coming for 10 s will not come.
  auto lastMove = std::chrono::steady_clock::now();
  // The 10 seconds run from the last echo that was accepted, not from the start, so a slow but
  // moving session is not cut off.
  for (uint32_t seen = inOrder.load(); seen < sent && firstBad.load() < 0 && !failed;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const uint32_t now = inOrder.load();
    if (now != seen) {
      seen = now;
      lastMove = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastMove > std::chrono::seconds(10)) {
      break;
    }
  }
  EXPECT_EQ(firstBad.load(), -1) << "expected " << inOrder.load() << " received " << firstBad.load();
  EXPECT_EQ(sent, kMessages);
  EXPECT_EQ(inOrder.load(), kMessages) << "send retries " << pendings;
  EXPECT_EQ(dropped(), droppedBefore) << "messages dropped by a full event queue";
  pump.Stop();
  client->CloseSession(id);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionFullSpeedTest,
    ::testing::Values(StressCase{"TcpDatagramNone", "TCP", SESSION_TYPE_DATAGRAM, SESSION_SECURITY_NONE, 800},
                      StressCase{"TcpDatagramAes", "TCP", SESSION_TYPE_DATAGRAM, SESSION_SECURITY_AES_ECB, 800},
                      StressCase{"TcpDatagramSmall", "TCP", SESSION_TYPE_DATAGRAM, SESSION_SECURITY_NONE, 100},
                      StressCase{"TcpReliableXor", "TCP", SESSION_TYPE_RELIABLE, SESSION_SECURITY_XOR, 800},
                      StressCase{"KcpStreamSm4", "KCP", SESSION_TYPE_STREAM, SESSION_SECURITY_SM4_ECB, 800}),
    [](const ::testing::TestParamInfo<StressCase>& p) { return std::string(p.param.name); });

}  // namespace

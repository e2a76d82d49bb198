#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

#include "base/WClock.h"
#include "gantrel/wnetwork/globalconfig.h"
#include "platform/clock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/wnetwork/ScriptedProxy.h"
#include "tests/wnetwork/NetTestSupport.h"

using namespace WNET_NETWORK;
using namespace nettest;

namespace {

int64_t ThreadCpuUs(pthread_t thread) {
  clockid_t id;
  if (pthread_getcpuclockid(thread, &id) != 0) return -1;
  timespec ts{};
  clock_gettime(id, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// A listener on 127.0.0.1 that the test accepts from by hand.
struct Listener {
  Listener(int backlog = 16) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = kLoopback;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    listen(fd, backlog);
  }
  ~Listener() { close(fd); }
  int Accept() { return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
  int fd;
  uint16_t port;
};

// One socket of the layer connected to a peer the test accepted by hand (`server`).
class TcpSockPeer : public ::testing::Test {
 protected:
  // idleSeconds: the socket's idle time-out, 0 for none.
  ::testing::AssertionResult Connect(uint32_t idleSeconds = 0) {
    id = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), idleSeconds);
    if (id == 0) return ::testing::AssertionFailure() << "no socket";
    server = listener.Accept();
    if (server < 0) return ::testing::AssertionFailure() << "nothing to accept";
    return ::testing::AssertionSuccess();
  }

  Listener listener;
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  uint32_t id = 0;
  int server = -1;
};
using TcpManagerPeer = TcpSockPeer;

TEST(TcpSock, EchoesManySizesInOrderThroughARealPeer) {
  EchoPeer peer;
  ASSERT_TRUE(peer.ok());
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint32_t id = net.tcp().CreateSock(kLoopback, peer.port(), 0, owner.notify(), 42);
  ASSERT_EQ(id, 256u);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CONNECTED));
  auto first = net.DrainSock(id);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].type, uint32_t(WNET_EVENT_TCP_CONNECTED));
  EXPECT_EQ(first[0].user, 42u);
  EXPECT_EQ(first[0].remotePort, peer.port());
  EXPECT_TRUE(WaitUntil(
      [&] { return net.log().Contains("Connect server success,sock = 256,serverip = 127.0.0.1,serverpot = "); }));

  std::string sent;
  uint32_t seed = 1;
  for (uint32_t size : {1u, 100u, 4095u, 4096u, 8191u, 8192u, 8193u, 20000u, 65535u, 3u}) {
    const std::string chunk = Pattern(size, seed++);
    ASSERT_EQ(net.tcp().SendData(id, chunk.data(), size, false), 0u) << size;
    sent += chunk;
  }
  std::string echoed;
  ASSERT_TRUE(net.CollectData(id, sent.size(), &echoed));
  EXPECT_TRUE(echoed == sent) << "echo differs (" << echoed.size() << " of " << sent.size() << " bytes)";

  uint32_t counters[4];
  ASSERT_EQ(net.tcp().GetStatistics(&counters[0], &counters[1], &counters[2], &counters[3]), 0u);
  EXPECT_EQ(counters[0], 10u);
  EXPECT_EQ(counters[2], sent.size());
  EXPECT_EQ(counters[3], sent.size());
  // One data event per read, and a read takes at most the pool's largest buffer.
  EXPECT_GE(counters[1], (sent.size() + CGlobalConfig::kBufferMaxSize - 1) / CGlobalConfig::kBufferMaxSize);
}

// Held sends wait in the queue until the last hold ends, then leave in order; a held
// queue never grows past its limit (such a send writes what waits first).
TEST_F(TcpSockPeer, HeldSendsWaitForTheLastReleaseAndKeepTheQueueLimit) {
  ASSERT_TRUE(Connect());
  CEventTcpSock* sock = net.tcp().PeekSock(id);
  ASSERT_NE(sock, nullptr);
  const uint32_t limit = 1000;
  uint32_t length = 4;
  ASSERT_EQ(net.tcp().SetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &limit, &length), 0u);

  ASSERT_EQ(net.tcp().HoldSend(id, 1), 0u);
  ASSERT_EQ(net.tcp().HoldSend(id, 1), 0u);
  std::string sent;
  struct Step {
    uint32_t size;
    uint32_t queuedAfter;  // the whole queue is written before a send that would pass the limit
  };
  for (const Step& step : {Step{300, 300}, Step{400, 700}, Step{250, 950}, Step{100, 100}, Step{900, 1000}}) {
    const std::string chunk = Pattern(step.size, step.size);
    ASSERT_EQ(net.tcp().SendData(id, chunk.data(), step.size, false), 0u) << step.size;
    sent += chunk;
    EXPECT_EQ(sock->GetQueuedBytes(), step.queuedAfter) << step.size;
  }
  ASSERT_EQ(net.tcp().HoldSend(id, 0), 0u);
  EXPECT_EQ(sock->GetQueuedBytes(), 1000u) << "released before the last hold ended";
  ASSERT_EQ(net.tcp().HoldSend(id, 0), 0u);
  EXPECT_EQ(sock->GetQueuedBytes(), 0u);
  // One release too many changes nothing.
  ASSERT_EQ(net.tcp().HoldSend(id, 0), 0u);

  std::string got(sent.size(), '\0');
  size_t have = 0;
  while (have < got.size()) {
    const ssize_t n = read(server, got.data() + have, got.size() - have);
    ASSERT_GT(n, 0);
    have += size_t(n);
  }
  EXPECT_TRUE(got == sent);
  // Not held: a send writes at once again.
  ASSERT_EQ(net.tcp().SendData(id, "x", 1, false), 0u);
  EXPECT_EQ(sock->GetQueuedBytes(), 0u);
  close(server);
}

// A release racing a send that saw the hold must not strand that send: whichever comes
// second writes it, or wakes the work thread to.
TEST_F(TcpSockPeer, ASendRacingTheLastReleaseIsNotLeftInTheQueue) {
  ASSERT_TRUE(Connect());
  CEventTcpSock* sock = net.tcp().PeekSock(id);
  ASSERT_NE(sock, nullptr);
  std::atomic<bool> stop{false};
  std::thread drain([&] {
    char sink[65536];
    while (!stop.load()) {
      pollfd p{server, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && read(server, sink, sizeof sink) <= 0) return;
    }
  });
  // A large message widens the sender's span between seeing the hold and queueing.
  const std::string chunk = Pattern(32000, 7);
  std::atomic<int> go{0}, started{0}, done{0};
  std::thread sender([&] {
    for (int round = 1;; ++round) {
      while (go.load() >= 0 && go.load() < round) std::this_thread::yield();
      if (go.load() < 0) return;
      started = round;
      net.tcp().SendData(id, chunk.data(), uint32_t(chunk.size()), false);
      done = round;
    }
  });
  int stranded = 0;
  for (int round = 1; round <= 3000 && stranded == 0; ++round) {
    ASSERT_EQ(net.tcp().HoldSend(id, 1), 0u);
    go = round;
    while (started.load() != round) std::this_thread::yield();
    net.tcp().HoldSend(id, 0);
    while (done.load() != round) std::this_thread::yield();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (sock->GetQueuedBytes() > 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (sock->GetQueuedBytes() > 0) stranded = round;
  }
  go = -1;
  sender.join();
  stop = true;
  drain.join();
  EXPECT_EQ(stranded, 0) << "a send stayed queued after the last release";
  close(server);
}

// Closing a socket whose held sends still wait writes them out, but tells nobody of
// their completion: the owner is done with the socket.
TEST_F(TcpSockPeer, ClosingWithHeldSendsPostsNoSendComplete) {
  ASSERT_TRUE(Connect());
  const uint32_t limit = 1000;
  uint32_t length = 4;
  ASSERT_EQ(net.tcp().SetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &limit, &length), 0u);
  // The peer reads nothing until the queue is past its limit and a send-complete is owed.
  const std::string chunk = Pattern(60000, 3);
  uint32_t answer = 0;
  for (int i = 0; i < 1000 && answer != WNET_SEND_PENDING; ++i)
    answer = net.tcp().SendData(id, chunk.data(), uint32_t(chunk.size()), false);
  ASSERT_EQ(answer, uint32_t(WNET_SEND_PENDING));
  ASSERT_EQ(net.tcp().HoldSend(id, 1), 0u);
  // Room at the peer; the hold keeps the queue from leaving until the close.
  char sink[65536];
  for (pollfd p{server, POLLIN, 0}; poll(&p, 1, 200) > 0 && read(server, sink, sizeof sink) > 0;) {
  }
  const int before = owner.Attempts(WNET_EVENT_TCP_SEND_COMPLETE);
  ASSERT_EQ(net.tcp().CloseSock(id), 0u);
  EXPECT_EQ(owner.Attempts(WNET_EVENT_TCP_SEND_COMPLETE), before);
  close(server);
}

// What waits in the system when the socket reads is taken in one read, beyond the
// socket's own 8 KiB buffer: one data event, not one per 8 KiB.
TEST_F(TcpSockPeer, OneReadTakesWhatWaitsUpToThePoolsLargestBuffer) {
  ASSERT_TRUE(Connect());
  ASSERT_EQ(net.tcp().PauseRecv(id, 1), 0u);
  const std::string block = Pattern(60000, 7);
  WriteAll(server, block);
  // Everything sent has reached the socket's side once nothing waits unacknowledged.
  ASSERT_TRUE(WaitUntil([&] {
    int unsent = -1;
    return ioctl(server, SIOCOUTQ, &unsent) == 0 && unsent == 0;
  }));
  ASSERT_EQ(net.tcp().PauseRecv(id, 0), 0u);
  std::string data;
  ASSERT_TRUE(net.CollectData(id, block.size(), &data));
  EXPECT_TRUE(data == block);
  uint32_t counters[4];
  ASSERT_EQ(net.tcp().GetStatistics(&counters[0], &counters[1], &counters[2], &counters[3]), 0u);
  EXPECT_EQ(counters[1], 1u);
  close(server);
}

TEST(TcpSock, RefusesMessagesAboveTheLimitAndSendsBeforeConnect) {
  EchoPeer peer;
  ASSERT_TRUE(peer.ok());
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint32_t id = net.tcp().CreateSock(kLoopback, peer.port(), 2000, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  const std::string big(65536, 'x');
  EXPECT_EQ(net.tcp().SendData(id, big.data(), 65536, false), 5u);
  EXPECT_EQ(net.tcp().SendData(id, big.data(), 65535, false), 0u);
  EXPECT_EQ(net.tcp().SendData(id, nullptr, 10, false), 5u);
  EXPECT_EQ(net.tcp().SendData(id, big.data(), 0, false), 5u);
  EXPECT_EQ(net.tcp().SendData(300, big.data(), 10, false), 1u);  // in range, no socket
  EXPECT_EQ(net.tcp().SendData(999, big.data(), 10, false), 3u);
  // A timed connect reports its outcome by the id: no connected event follows.
  std::string echoed;
  std::vector<Event> others;
  ASSERT_TRUE(net.CollectData(id, 65535, &echoed, &others));
  EXPECT_TRUE(others.empty());
}

// The peer reads nothing until the gate file exists: the send queue fills up to its
// limit, sends answer 8, a forced send still queues, and once the peer reads again every
// accepted byte arrives in order followed by the send-complete event.
TEST(TcpSock, QueuesUpToTheLimitThenAnswersPendingUnlessForced) {
  testsupport::TempDir dir;
  const std::string gate = dir / "go";
  // socat without fork serves one client, so it is seen listening by a bind check; it
  // starts again on another port when one was taken before its bind.
  uint16_t port = 0;
  const auto peer = testsupport::StartListeningChild(
      [&](uint16_t p) -> std::vector<std::string> {
        return {"socat", "TCP-LISTEN:" + std::to_string(p) + ",bind=127.0.0.1,reuseaddr",
                "SYSTEM:while [ ! -e " + gate + " ]; do sleep 0.01; done; exec cat"};
      },
      "/dev/null", &port, 15000);  // a peer process starts slowly on a loaded machine
  ASSERT_TRUE(peer);
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint32_t id = net.tcp().CreateSock(kLoopback, port, 2000, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  uint32_t small = 4096;
  uint32_t len = 4;
  ASSERT_EQ(net.tcp().SetSockOpt(id, WNET_OPT_SYS_SNDBUF, &small, &len), 0u);

  std::string accepted;
  uint32_t result = 0;
  for (uint32_t i = 0; i < 400 && result != 8; ++i) {
    const std::string chunk = Pattern(60000, i + 100);
    result = net.tcp().SendData(id, chunk.data(), 60000, false);
    if (result == 0) accepted += chunk;
  }
  ASSERT_EQ(result, 8u) << "the queue never reached its limit";
  const std::string forced = Pattern(1000, 7);
  EXPECT_EQ(net.tcp().SendData(id, forced.data(), 1000, true), 0u);
  accepted += forced;

  testsupport::WriteFile(gate, "");
  std::string echoed;
  std::vector<Event> others;
  ASSERT_TRUE(net.CollectData(id, accepted.size(), &echoed, &others, 10000));
  EXPECT_TRUE(echoed == accepted) << echoed.size() << " of " << accepted.size();
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_SEND_COMPLETE));
  for (auto& e : net.DrainSock(id)) others.push_back(e);
  int completes = 0;
  for (auto& e : others) completes += e.type == WNET_EVENT_TCP_SEND_COMPLETE;
  EXPECT_GE(completes, 1);
}

TEST(TcpSock, ClosedPortGivesTheFailureEventAndNeverConnected) {
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint16_t port = FreePort();  // nothing listens there
  const uint32_t id = net.tcp().CreateSock(kLoopback, port, 0, owner.notify(), 9);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CONNECT_FAILED));
  auto events = net.DrainSock(id);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, uint32_t(WNET_EVENT_TCP_CONNECT_FAILED));
  EXPECT_EQ(events[0].user, 9u);
  EXPECT_EQ(owner.Count(WNET_EVENT_TCP_CONNECTED), 0);
  EXPECT_EQ(net.tcp().SendData(id, "x", 1, false), 16u);
  EXPECT_EQ(net.tcp().CloseSock(id), 0u);

  // Timed and blocking connects know the outcome on return.
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, port, 500, owner.notify(), 0), 0u);
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, port, -1, owner.notify(), 0), 0u);
  EXPECT_TRUE(net.log().Contains("failed to connect ip : 127.0.0.1, port = " + std::to_string(port)));
  // Bad arguments.
  EXPECT_EQ(net.tcp().CreateSock(0, port, 0, owner.notify(), 0), 0u);
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, 0, 0, owner.notify(), 0), 0u);
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, port, 0, nullptr, 0), 0u);
}

TEST(TcpSock, BlockingConnectSucceedsOnAnOpenPort) {
  EchoPeer peer;
  ASSERT_TRUE(peer.ok());
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint32_t id = net.tcp().CreateSock(kLoopback, peer.port(), -1, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(net.tcp().SendData(id, "ping", 4, false), 0u);
  std::string echoed;
  ASSERT_TRUE(net.CollectData(id, 4, &echoed));
  EXPECT_EQ(echoed, "ping");
}

// A listener whose accept queue is full drops further SYNs, so a connect to it hangs in
// SYN-SENT: the timed connect must give up by its own time-out.
struct SilentPeer {
  SilentPeer() : listener(0) { filler = ConnectClient(kLoopback, listener.port); }
  ~SilentPeer() {
    if (filler >= 0) close(filler);
  }
  Listener listener;
  int filler;
};

TEST(TcpSock, TimedConnectToASilentPeerTimesOut) {
  SilentPeer silent;
  ASSERT_GE(silent.filler, 0);
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, silent.listener.port, 300, owner.notify(), 0), 0u);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  EXPECT_TRUE(net.log().Contains("connect failed,sock = 256,remote ip = 127.0.0.1"));
  EXPECT_TRUE(net.log().Contains(",result = 0.\n"));
}

TEST(TcpSock, TimedConnectFollowsTheProcessClock) {
  SilentPeer silent;
  ASSERT_GE(silent.filler, 0);
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  // The clock jumps past the time-out every 100 ms until the connect gives up, so it
  // does not matter how long the call takes to start waiting.
  std::atomic<bool> returned{false};
  std::thread mover([&returned] {
    for (int i = 0; i < 20 && !returned.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      platform::AdvanceClockForTest(int64_t(61) * 1000 * 1000);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, silent.listener.port, 60000, owner.notify(), 0), 0u);
  returned = true;
  mover.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

TEST_F(TcpSockPeer, PeerCloseGivesTheClosedEventOnce) {
  ASSERT_TRUE(Connect(5));
  WriteAll(server, "bye");
  close(server);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CLOSED));
  std::string data;
  std::vector<Event> others;
  ASSERT_TRUE(net.CollectData(id, 3, &data, &others));
  EXPECT_EQ(data, "bye");
  for (auto& e : net.DrainSock(id)) others.push_back(e);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].type, uint32_t(WNET_EVENT_TCP_CLOSED));
  EXPECT_EQ(owner.Count(WNET_EVENT_TCP_CLOSED), 1);
  EXPECT_TRUE(net.log().Contains("sock recv error,sock = "));
  EXPECT_EQ(net.tcp().SendData(id, "x", 1, false), 16u);
  EXPECT_EQ(net.tcp().CloseSock(id), 0u);
  EXPECT_TRUE(net.log().Contains("close sock : " + std::to_string(id) + ".\n"));
}

TEST(TcpSock, MoreThan63SocketsAreSpreadOverThreadsAndAllServed) {
  EchoPeer peer;
  ASSERT_TRUE(peer.ok());
  Owner owner;
  NetLayer net(200);
  EXPECT_EQ(net.tcp().GetWorkThreadCount(), 4u);
  std::vector<uint32_t> ids;
  for (int i = 0; i < 100; ++i) {
    const uint32_t id = net.tcp().CreateSock(kLoopback, peer.port(), 2000, owner.notify(), uint64_t(i));
    ASSERT_EQ(id, 256u + uint32_t(i));
    ids.push_back(id);
  }
  EXPECT_EQ(net.tcp().GetWorkThread(0)->GetSockCount(), 63u);
  EXPECT_EQ(net.tcp().GetWorkThread(1)->GetSockCount(), 37u);
  EXPECT_TRUE(net.tcp().GetWorkThread(1)->IsRunning());
  EXPECT_FALSE(net.tcp().GetWorkThread(2)->IsRunning());
  for (uint32_t id : ids) {
    const std::string msg = "socket " + std::to_string(id);
    ASSERT_EQ(net.tcp().SendData(id, msg.data(), uint32_t(msg.size()), false), 0u);
  }
  for (uint32_t id : ids) {
    const std::string msg = "socket " + std::to_string(id);
    std::string echoed;
    ASSERT_TRUE(net.CollectData(id, msg.size(), &echoed)) << id;
    EXPECT_EQ(echoed, msg);
  }
  EXPECT_EQ(net.tcp().GetLiveCount(), 100u);
}

TEST(TcpSock, DataNotificationsAreCoalescedWhileTheQueueIsNotEmpty) {
  Listener listener;
  Owner second;
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint32_t id = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  const int server = listener.Accept();
  ASSERT_GE(server, 0);
  // The first read is told before the rest is written, so there are at least two reads
  // however slow the machine; the others are far enough apart to be read apart as well.
  WriteAll(server, "packet0");
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_RECV, 1));
  for (int i = 1; i < 5; ++i) {
    WriteAll(server, "packet" + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(owner.Count(WNET_EVENT_TCP_RECV), 1);
  auto events = net.DrainSock(id);
  EXPECT_GE(events.size(), 2u);
  std::string all;
  for (auto& e : events) all += e.data;
  EXPECT_EQ(all, "packet0packet1packet2packet3packet4");

  // Drained to null: the next data notifies again.
  WriteAll(server, "again");
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_RECV, 2));
  // A new notify is told at once about what is waiting.
  ASSERT_TRUE(WaitUntil([&] { return owner.Count(WNET_EVENT_TCP_RECV) == 2; }));
  ASSERT_EQ(net.tcp().SetSockNotify(id, second.notify()), 0u);
  EXPECT_EQ(second.Count(WNET_EVENT_TCP_RECV), 1);
  close(server);
}

TEST_F(TcpSockPeer, PausedSocketIsNotReadAndItsThreadDoesNotSpin) {
  ASSERT_TRUE(Connect());
  ASSERT_EQ(net.tcp().PauseRecv(id, 1), 0u);
  WriteAll(server, "waiting");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const pthread_t thread = net.tcp().GetWorkThread(0)->GetThreadHandle();
  const int64_t before = ThreadCpuUs(thread);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(ThreadCpuUs(thread) - before, 30000) << "work thread busy while the socket is paused";
  EXPECT_EQ(owner.Count(WNET_EVENT_TCP_RECV), 0);

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(net.tcp().PauseRecv(id, 0), 0u);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_RECV));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  close(server);
}

// An owner that stops draining: reading stops when the event queue is full (no byte is
// dropped), writing stops at 80 %, the work thread idles meanwhile, and draining brings
// everything through in order.
TEST_F(TcpSockPeer, FullEventQueueHoldsDataBackWithoutSpinningOrLoss) {
  ASSERT_TRUE(Connect());
  const int on = 1;
  setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  CEventTcpSock* sock = net.tcp().PeekSock(id);
  ASSERT_NE(sock, nullptr);
  std::string sent;
  // Separate writes, mostly each its own read, until the queue is full; then some more
  // that wait in the system.
  int more = 100;
  for (int i = 0; i < 5000 && more > 0; ++i) {
    const std::string msg = "<" + std::to_string(i) + ">";
    WriteAll(server, msg);
    sent += msg;
    std::this_thread::sleep_for(std::chrono::microseconds(400));
    if (sock->GetEventCount() == CTcpSock::kEventQueueCapacity) --more;
  }
  ASSERT_EQ(sock->GetEventCount(), CTcpSock::kEventQueueCapacity);
  const std::string reply = Pattern(30000, 3);
  ASSERT_EQ(net.tcp().SendData(id, reply.data(), uint32_t(reply.size()), false), 0u);
  EXPECT_EQ(ReadSome(server, 1, 100), "") << "written although 800 events wait";
  const pthread_t thread = net.tcp().GetWorkThread(0)->GetThreadHandle();
  const int64_t before = ThreadCpuUs(thread);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(ThreadCpuUs(thread) - before, 30000) << "work thread busy while the event queue is full";

  std::string received;
  ASSERT_TRUE(net.CollectData(id, sent.size(), &received));
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size();
  EXPECT_EQ(ReadSome(server, reply.size()), reply);
  EXPECT_FALSE(net.log().Contains("PushMsg failed"));
  close(server);
}

TEST(TcpSock, OptionsFollowTheTable) {
  Listener listener;
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint32_t id = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  struct Case {
    uint32_t option;
    uint32_t length;
    bool withValue;
    uint32_t setResult;
    uint32_t lengthAfter;
  };
  const Case cases[] = {
      {WNET_OPT_SEND_QUEUE_LIMIT, 4, true, 0, 4}, {WNET_OPT_TIMEOUT, 4, true, 0, 4},
      {WNET_OPT_TIMEOUT, 2, true, 1, 4},          {WNET_OPT_TIMEOUT, 4, false, 1, 4},
      {WNET_OPT_RECV_BUFSIZE, 4, true, 7, 4},     {0x2003, 4, true, 7, 4},
      {0x2006, 4, true, 7, 4},                    {WNET_OPT_SYS_RCVBUF, 4, true, 0, 4},
  };
  for (const Case& c : cases) {
    uint32_t value = 5000;
    uint32_t length = c.length;
    EXPECT_EQ(net.tcp().SetSockOpt(id, c.option, c.withValue ? &value : nullptr, &length), c.setResult)
        << std::hex << c.option;
    EXPECT_EQ(length, c.lengthAfter) << std::hex << c.option;
  }
  EXPECT_EQ(net.tcp().SetSockOpt(id, WNET_OPT_TIMEOUT, nullptr, nullptr), 1u);
  EXPECT_TRUE(net.log().Contains("not support recv bufsize."));
  uint32_t value = 0, length = 4;
  ASSERT_EQ(net.tcp().GetSockOpt(id, WNET_OPT_TIMEOUT, &value, &length), 0u);
  EXPECT_EQ(value, 5000u);
  length = 4;
  ASSERT_EQ(net.tcp().GetSockOpt(id, WNET_OPT_SYS_SNDBUF, &value, &length), 0u);
  EXPECT_GT(value, 0u);
  EXPECT_EQ(net.tcp().GetSockOpt(id, WNET_OPT_RECV_BUFSIZE, &value, &length), 7u);
  EXPECT_EQ(net.tcp().GetSockOpt(200, WNET_OPT_TIMEOUT, &value, &length), 3u);
}

TEST(TcpSock, IdleSweepClosesSilentSocketsOnTheProcessClock) {
  platform::AdvanceClockForTest(0);  // timer waits from now on notice a moved clock
  Listener listener;
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint32_t quiet = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0);
  const uint32_t forever = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0);
  ASSERT_NE(quiet, 0u);
  ASSERT_NE(forever, 0u);
  uint32_t timeout = 1000, never = 0xFFFFFFFF, length = 4;
  ASSERT_EQ(net.tcp().SetSockOpt(quiet, WNET_OPT_TIMEOUT, &timeout, &length), 0u);
  ASSERT_EQ(net.tcp().SetSockOpt(forever, WNET_OPT_TIMEOUT, &never, &length), 0u);
  // The 30 s sweep runs on a 10 s tick: within 40 s it has run.
  platform::AdvanceClockForTest(int64_t(40) * 1000 * 1000);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CLOSED));
  EXPECT_TRUE(net.log().Contains("sock timeout,sock = " + std::to_string(quiet) + ".\n"));
  EXPECT_FALSE(net.log().Contains("sock timeout,sock = " + std::to_string(forever) + ".\n"));
  auto events = net.DrainSock(quiet);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, uint32_t(WNET_EVENT_TCP_CLOSED));
  EXPECT_EQ(net.tcp().SendData(quiet, "x", 1, false), 16u);
  EXPECT_EQ(net.tcp().SendData(forever, "x", 1, false), 0u);
}

TEST(TcpManager, IdsTableRangesAndPoolOrder) {
  Listener listener;
  Owner owner;
  NetLayer net(64);
  EXPECT_EQ(net.tcp().GetWorkThreadCount(), 2u);
  const uint32_t a = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0);
  const uint32_t b = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0);
  EXPECT_EQ(a, 256u);
  EXPECT_EQ(b, 257u);
  EXPECT_EQ(net.tcp().CloseSock(a), 0u);
  EXPECT_EQ(net.tcp().CloseSock(a), 1u);
  EXPECT_EQ(net.log().Count("close sock : 256.\n"), 2);
  EXPECT_EQ(net.tcp().CloseSock(255), 3u);
  EXPECT_EQ(net.tcp().CloseSock(256 + 64), 3u);
  // The freed object goes to the back of the pool: fresh objects come first.
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0), 258u);

  // Ids outside the table fail without a line (work threads may log other lines meanwhile).
  EXPECT_EQ(net.tcp().PopupMsg(255, 0), nullptr);
  EXPECT_EQ(net.tcp().PopupMsg(256 + 64, 0), nullptr);
  EXPECT_FALSE(net.log().Contains("PopupMsg Failed,Not Found Sock 255.\n"));
  EXPECT_FALSE(net.log().Contains("PopupMsg Failed,Not Found Sock 320.\n"));
  EXPECT_EQ(net.tcp().PopupMsg(a, 0), nullptr);
  EXPECT_TRUE(net.log().Contains("PopupMsg Failed,Not Found Sock 256.\n"));

  // Unknown ids still count as sent.
  uint32_t s[4];
  net.tcp().GetStatistics(&s[0], &s[1], &s[2], &s[3]);
  net.tcp().SendData(300, "abc", 3, false);
  uint32_t t[4];
  net.tcp().GetStatistics(&t[0], &t[1], &t[2], &t[3]);
  EXPECT_EQ(t[0], s[0] + 1);
  EXPECT_EQ(t[2], s[2] + 3);
  EXPECT_EQ(net.tcp().GetStatistics(nullptr, &t[1], &t[2], &t[3]), 1u);

  net.tcp().Stop();
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0), 0u);
  ASSERT_EQ(net.tcp().Start(CGlobalConfig::GetMemoryAllocator(), 64), 0u);
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0), 256u);
}

TEST(TcpManager, FullTableRefusesSilentlyUntilASocketIsClosed) {
  Listener listener(64);
  Owner owner;  // outlives the sockets that notify it
  NetLayer net(3);
  uint32_t ids[3];
  for (auto& id : ids) id = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0);
  EXPECT_EQ(ids[2], 258u);
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0), 0u);
  net.tcp().CloseSock(ids[1]);
  // Objects without an id (97 more in the first block of 100) each fail once first.
  uint32_t next = 0;
  for (int i = 0; i < 100 && next == 0; ++i)
    next = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0);
  EXPECT_EQ(next, 257u);
}

// Pops race closes and re-creations of the same id (one slot, so the same pooled object
// comes back each round); with the table lock held by the pop an event is never
// stamped with the user value of the connection that replaced it.
TEST(TcpManager, PopRacingCloseNeverMixesConnections) {
  EchoPeer peer;
  ASSERT_TRUE(peer.ok());
  Owner owner;  // outlives the sockets that notify it
  NetLayer net(1);
  std::atomic<bool> stop{false};
  std::atomic<int> mismatches{0};
  std::atomic<int> received{0};
  std::thread popper([&] {
    while (!stop) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      for (auto& e : Drain([&] { return net.tcp().PopupMsg(256, 0); })) {
        if (e.type != WNET_EVENT_TCP_RECV) continue;
        ++received;
        if (e.data.find("round" + std::to_string(e.user) + ";") != 0) ++mismatches;
      }
    }
  });
  int reused = 0;
  for (uint64_t round = 1; round <= 40; ++round) {
    // Objects that never had an id are each refused once before the freed one returns.
    uint32_t id = 0;
    for (int tries = 0; tries < 200 && id == 0; ++tries)
      id = net.tcp().CreateSock(kLoopback, peer.port(), 1000, owner.notify(), round);
    reused += id == 256;
    const std::string msg = "round" + std::to_string(round) + ";";
    net.tcp().SendData(id, msg.data(), uint32_t(msg.size()), false);
    // Every other round closes while the echo may be arriving or being popped.
    if (round % 2 == 0) {
      const int before = received.load();
      WaitUntil([&] { return received.load() > before; }, 500);
    }
    net.tcp().CloseSock(id);
  }
  stop = true;
  popper.join();
  EXPECT_EQ(reused, 40);
  EXPECT_GT(received.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
}

// With a proxy configured the socket connects through its handshake; the tunnel then
// carries the session's bytes both ways.
TEST(TcpSock, ConnectsThroughTheConfiguredProxy) {
  std::string request;
  proxytest::ScriptedProxy proxy([&](proxytest::Peer& peer, int) {
    request = peer.Read(9);
    peer.Write(proxytest::Bytes({0x00, 0x5A, 0, 0, 0, 0, 0, 0}));
    peer.Write(peer.Read(5));  // echo through the tunnel
  });
  Owner owner;
  NetLayer net;
  WNET_CONFIG config;
  config.nProxyType = WNET_PROXY_SOCKS4;
  std::strcpy(config.szProxyAddr, "127.0.0.1");
  config.wProxyPort = proxy.port();
  WNET_SetConfig(&config);
  const uint32_t id = net.tcp().CreateSock(Loopback(9), 4321, 0, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CONNECTED));  // once the handshake is done
  EXPECT_EQ(request, proxytest::Bytes({0x04, 0x01, 0x10, 0xE1, 127, 0, 0, 9, 0x00}));
  ASSERT_EQ(net.tcp().SendData(id, "hello", 5, false), 0u);
  std::string echoed;
  ASSERT_TRUE(net.CollectData(id, 5, &echoed));
  EXPECT_EQ(echoed, "hello");

  // An unknown kind, or a proxy that refuses, gives no socket.
  config.nProxyType = 0x4004;
  WNET_SetConfig(&config);
  EXPECT_EQ(net.tcp().CreateSock(Loopback(9), 4321, 0, owner.notify(), 0), 0u);
}

}  // namespace

namespace {

// Whether the peer's end reached end of stream within ms (data before it is skipped).
bool PeerClosed(int fd, int ms, std::string* data = nullptr) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[65536];
  while (std::chrono::steady_clock::now() < end) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 10) <= 0) continue;
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got == 0) return true;
    if (got < 0) return errno != EAGAIN && errno != EINTR;
    if (data) data->append(buffer, size_t(got));
  }
  return false;
}

// The peer closes while no event record can be had: the owner is told nothing (there is
// nothing to pop), and the manager's sweep queues the closed event and tells it then.
TEST(TcpSock, ClosedEventThatCouldNotBeQueuedIsQueuedByTheSweep) {
  platform::AdvanceClockForTest(0);  // timer waits from now on notice a moved clock
  Listener listener;
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint32_t id = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  const int server = listener.Accept();
  ASSERT_GE(server, 0);
  CGlobalConfig::FailAllocationsForTest(1, 0);
  close(server);
  ASSERT_TRUE(WaitUntil([&] { return net.tcp().SendData(id, "x", 1, false) == 16u; }));  // closed
  EXPECT_FALSE(owner.WaitFor(WNET_EVENT_TCP_CLOSED, 1, 300)) << "told of a close that is not queued";
  EXPECT_TRUE(net.DrainSock(id).empty());

  platform::AdvanceClockForTest(int64_t(40) * 1000 * 1000);  // the 30 s sweep has run
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CLOSED));
  const auto events = net.DrainSock(id);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, uint32_t(WNET_EVENT_TCP_CLOSED));
  EXPECT_EQ(owner.Count(WNET_EVENT_TCP_CLOSED), 1);
  EXPECT_FALSE(net.log().Contains("sock timeout,sock = "));
}

// The idle sweep closes a socket whose event queue is full: its closed event comes as
// soon as the owner's pop makes room, behind everything received before it.
TEST(TcpSock, ClosedEventOfAFullQueueComesWithThePopThatMakesRoom) {
  platform::AdvanceClockForTest(0);
  Listener listener;
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint32_t id = net.tcp().CreateSock(kLoopback, listener.port, 1000, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  const int server = listener.Accept();
  const int on = 1;
  setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  uint32_t timeout = 1000, length = 4;
  ASSERT_EQ(net.tcp().SetSockOpt(id, WNET_OPT_TIMEOUT, &timeout, &length), 0u);
  CEventTcpSock* sock = net.tcp().PeekSock(id);
  ASSERT_NE(sock, nullptr);
  std::string sent;
  for (int i = 0; i < 5000 && sock->GetEventCount() < CTcpSock::kEventQueueCapacity; ++i) {
    const std::string msg = "<" + std::to_string(i) + ">";
    WriteAll(server, msg);
    sent += msg;
    std::this_thread::sleep_for(std::chrono::microseconds(300));  // mostly each its own read
  }
  ASSERT_EQ(sock->GetEventCount(), CTcpSock::kEventQueueCapacity);
  platform::AdvanceClockForTest(int64_t(40) * 1000 * 1000);
  ASSERT_TRUE(WaitUntil([&] { return net.log().Contains("sock timeout,sock = " + std::to_string(id)); }));
  EXPECT_FALSE(owner.WaitFor(WNET_EVENT_TCP_CLOSED, 1, 200));

  WNET_EVENT* first = net.tcp().PopupMsg(id, 0);  // one pop makes room
  ASSERT_NE(first, nullptr);
  std::string received(reinterpret_cast<const char*>(first->pData), first->dwDataLen);
  WNET_FreeTcpMsg(id, first);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CLOSED));
  const auto rest = net.DrainSock(id);
  ASSERT_EQ(rest.size(), size_t(CTcpSock::kEventQueueCapacity));
  EXPECT_EQ(rest.back().type, uint32_t(WNET_EVENT_TCP_CLOSED));
  for (size_t i = 0; i + 1 < rest.size(); ++i) {
    EXPECT_EQ(rest[i].type, uint32_t(WNET_EVENT_TCP_RECV));
    received += rest[i].data;
  }
  EXPECT_EQ(received, sent.substr(0, received.size()));
  EXPECT_EQ(owner.Count(WNET_EVENT_TCP_CLOSED), 1);
  close(server);
}

// No buffer for what the system did not take at once: a message of which nothing went
// is refused whole and the connection goes on; one of which a part went cannot be
// finished, so the connection ends rather than report a failure a retry would repeat.
TEST_F(TcpSockPeer, NoBufferAfterPartOfAMessageWentEndsTheConnection) {
  ASSERT_TRUE(Connect());
  uint32_t small = 4096, length = 4;
  ASSERT_EQ(net.tcp().SetSockOpt(id, WNET_OPT_SYS_SNDBUF, &small, &length), 0u);

  std::string accepted, arrived;
  bool closed = false;
  for (int attempt = 0; attempt < 20 && !closed; ++attempt) {
    CGlobalConfig::FailAllocationsForTest(0, 1);
    uint32_t result = 0;
    for (uint32_t i = 0; i < 100 && result == 0; ++i) {
      const std::string message = Pattern(60001, uint32_t(attempt * 100) + i);
      result = net.tcp().SendData(id, message.data(), uint32_t(message.size()), false);
      if (result == 0) accepted += message;
    }
    ASSERT_EQ(result, 6u);
    closed = owner.WaitFor(WNET_EVENT_TCP_CLOSED, 1, 500);
    // Nothing of the refused message went (the system took no byte of it): the stream
    // is whole. Make room at the peer and try again.
    if (!closed) arrived += ReadSome(server, 30000, 100);
  }
  ASSERT_TRUE(closed) << "a failure was answered after part of the message went";
  EXPECT_EQ(net.tcp().SendData(id, "x", 1, false), 16u);
  ASSERT_TRUE(PeerClosed(server, 5000, &arrived));
  // What went: every accepted message, then a prefix of the one that failed.
  ASSERT_GT(arrived.size(), accepted.size());
  EXPECT_TRUE(arrived.compare(0, accepted.size(), accepted) == 0);
  close(server);
}

// The peer's close reaches an accepted socket before it is confirmed: confirming it
// does not make it connected again, so sends answer 16, not a write failure.
TEST(TcpSock, AcceptedSocketConfirmedAfterThePeerClosedStaysClosed) {
  Listener listener;
  Owner owner, acceptor;  // outlive the sockets that notify them
  NetLayer net;
  const int client = ConnectClient(kLoopback, listener.port);
  ASSERT_GE(client, 0);
  AcceptedSock record;
  record.nSock = listener.Accept();
  ASSERT_GE(record.nSock, 0);
  record.ownerNotify = *owner.notify();
  record.managerNotify = *acceptor.notify();
  record.dwRemoteIP = kLoopback;
  const uint32_t id = net.tcp().OnAcceptSock(&record);
  ASSERT_NE(id, 0u);
  WriteAll(client, "first");
  close(client);
  ASSERT_TRUE(acceptor.WaitFor(WNET_EVENT_TCP_CLOSED));
  net.tcp().OnAcceptResult(id, true);
  EXPECT_EQ(net.tcp().SendData(id, "reply", 5, false), 16u);
  std::string data;
  std::vector<Event> others;
  ASSERT_TRUE(net.CollectData(id, 5, &data, &others));
  for (auto& e : net.DrainSock(id)) others.push_back(e);
  EXPECT_EQ(data, "first");
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].type, uint32_t(WNET_EVENT_TCP_CLOSED));
}

// Data queued because the system took no more is written by the work thread once the
// peer reads again. Nothing else happens on the connection (the peer sends nothing), so
// only the wake that queuing gives the thread makes it wait for writability.
TEST_F(TcpSockPeer, QueuedDataIsWrittenWithNoOtherTrafficToWakeTheThread) {
  ASSERT_TRUE(Connect());
  uint32_t small = 4096, length = 4;
  ASSERT_EQ(net.tcp().SetSockOpt(id, WNET_OPT_SYS_SNDBUF, &small, &length), 0u);
  CEventTcpSock* sock = net.tcp().PeekSock(id);
  ASSERT_NE(sock, nullptr);
  std::string sent;
  for (uint32_t i = 0; i < 200 && sock->GetQueuedBytes() == 0; ++i) {
    const std::string message = Pattern(60000, i);
    ASSERT_EQ(net.tcp().SendData(id, message.data(), uint32_t(message.size()), false), 0u);
    sent += message;
  }
  ASSERT_GT(sock->GetQueuedBytes(), 0u);
  const std::string got = ReadSome(server, sent.size(), 5000);
  EXPECT_EQ(got.size(), sent.size()) << "the queued rest was never written";
  EXPECT_TRUE(got == sent);
  EXPECT_EQ(owner.Total(), 0);
  close(server);
}

// A pop holds the table lock from its look-up until it is done with the socket: a close
// of that socket waits for it, so the socket cannot be reset (and its object handed to
// another connection) under a running pop. The pop that leaves 799 events with data
// waiting to be written wakes the socket's thread, here the test's hook, from inside.
TEST_F(TcpManagerPeer, CloseOfASocketWaitsForItsRunningPop) {
  ASSERT_TRUE(Connect());
  const int on = 1;
  setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  CEventTcpSock* sock = net.tcp().PeekSock(id);
  ASSERT_NE(sock, nullptr);
  for (int i = 0; i < 5000 && sock->GetEventCount() < CTcpSock::kEventQueueCapacity; ++i) {
    WriteAll(server, "<" + std::to_string(i) + ">");
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  ASSERT_EQ(sock->GetEventCount(), CTcpSock::kEventQueueCapacity);  // reading stopped
  while (sock->GetEventCount() > 800) WNET_FreeTcpMsg(id, net.tcp().PopupMsg(id, 0));
  const std::string big = Pattern(60000, 1);
  ASSERT_EQ(net.tcp().SendData(id, big.data(), uint32_t(big.size()), false), 0u);
  ASSERT_GT(sock->GetQueuedBytes(), 0u);  // held back at 800 events

  CloseDuringPop closer([&] { return net.tcp().CloseSock(id); });
  HookWaker hook([&] { closer.Start(); });
  sock->SetWaker(&hook);
  sock->GetEvents();  // as the work thread asks: writing waits for a pop
  WNET_FreeTcpMsg(id, net.tcp().PopupMsg(id, 0));
  closer.Join();
  EXPECT_TRUE(hook.Ran());
  EXPECT_FALSE(closer.DoneDuringPop()) << "the socket was closed under a running pop";
  close(server);
}

}  // namespace

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "gantrel/wnetwork/listenmanager.h"
#include "platform/clock.h"
#include "tests/wnetwork/NetTestSupport.h"

using namespace WNET_NETWORK;
using namespace nettest;

namespace {

// The layer with a TCP manager and a listen manager that hands connections to it.
struct ListenLayer {
  ListenLayer() { EXPECT_EQ(listen.Start(&net.tcp()), 0u); }
  ~ListenLayer() { listen.Stop(); }
  std::vector<Event> DrainListen(uint32_t id) {
    return Drain([&] { return listen.PopupMsg(id, 0); });
  }
  NetLayer net;
  CListenManager listen;
};

TEST(ListenManager, AnnouncesAConnectionOnItsFirstDataOnly) {
  Owner owner;  // outlives the sockets that notify it
  ListenLayer layer;
  const uint16_t port = FreePort();
  const uint32_t listenId = layer.listen.AddListen(kLoopback, port, owner.notify());
  ASSERT_EQ(listenId, 1u);
  EXPECT_TRUE(layer.net.log().Contains("AddListen Success,local ip = 127.0.0.1,port = " + std::to_string(port)));

  const int client = ConnectClient(kLoopback, port);
  ASSERT_GE(client, 0);
  ASSERT_TRUE(WaitUntil([&] { return layer.listen.GetPendingCount() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(owner.Total(), 0);  // silent so far: nothing to announce
  EXPECT_TRUE(layer.DrainListen(listenId).empty());

  WriteAll(client, "hello");
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_ACCEPTED));
  EXPECT_EQ(owner.LastSock(WNET_EVENT_TCP_ACCEPTED), listenId);
  auto announced = layer.DrainListen(listenId);
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].type, uint32_t(WNET_EVENT_TCP_ACCEPTED));
  const uint32_t sock = announced[0].sock;
  EXPECT_GE(sock, 256u);
  EXPECT_EQ(announced[0].remoteIP, kLoopback);
  EXPECT_TRUE(WaitUntil([&] {
    return layer.net.log().Contains("Accept sock " + std::to_string(sock) + " successed,remoteip = 127.0.0.1");
  }));

  // The connection is now an ordinary socket of the owner.
  std::string data;
  ASSERT_TRUE(layer.net.CollectData(sock, 5, &data));
  EXPECT_EQ(data, "hello");
  ASSERT_EQ(layer.net.tcp().SendData(sock, "world", 5, false), 0u);
  EXPECT_EQ(ReadSome(client, 5), "world");
  WriteAll(client, "more");
  data.clear();
  ASSERT_TRUE(layer.net.CollectData(sock, 4, &data));
  EXPECT_EQ(data, "more");
  close(client);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CLOSED));
  auto closing = layer.net.DrainSock(sock);
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_EQ(closing[0].type, uint32_t(WNET_EVENT_TCP_CLOSED));
  EXPECT_EQ(layer.listen.GetPendingCount(), 0u);
}

TEST(ListenManager, SilentConnectionIsClosedAfterTheAcceptTimeout) {
  Owner owner;  // outlives the sockets that notify it
  ListenLayer layer;
  const uint16_t port = FreePort();
  ASSERT_EQ(layer.listen.AddListen(kLoopback, port, owner.notify()), 1u);
  const int client = ConnectClient(kLoopback, port);
  ASSERT_GE(client, 0);
  ASSERT_TRUE(WaitUntil([&] { return layer.listen.GetPendingCount() == 1; }));
  platform::AdvanceClockForTest(int64_t(14) * 1000 * 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(layer.listen.GetPendingCount(), 1u);  // not yet 15 s
  platform::AdvanceClockForTest(int64_t(2) * 1000 * 1000);
  const bool gone = WaitUntil([&] { return layer.listen.GetPendingCount() == 0; });
  ASSERT_TRUE(gone);
  EXPECT_TRUE(layer.net.log().Contains("Accept item timeout,sock = "));
  EXPECT_EQ(ReadSome(client, 1, 1000), "");  // closed by us
  EXPECT_EQ(owner.Total(), 0);
  EXPECT_TRUE(layer.DrainListen(1).empty());
  EXPECT_EQ(layer.net.tcp().GetLiveCount(), 0u);
  close(client);
}

TEST(ListenManager, AcceptTimeoutOptionAndItsChecks) {
  Owner owner;  // outlives the sockets that notify it
  ListenLayer layer;
  const uint32_t id = layer.listen.AddListen(kLoopback, FreePort(), owner.notify());
  ASSERT_EQ(id, 1u);
  uint32_t value = 5000, length = 2;
  EXPECT_EQ(layer.listen.SetSockOpt(id, WNET_OPT_ACCEPT_TIMEOUT, &value, &length), 1u);
  length = 4;
  EXPECT_EQ(layer.listen.SetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &value, &length), 1u);
  EXPECT_EQ(layer.listen.SetSockOpt(2, WNET_OPT_ACCEPT_TIMEOUT, &value, &length), 1u);  // free slot
  uint32_t read = 0;
  ASSERT_EQ(layer.listen.GetSockOpt(id, WNET_OPT_ACCEPT_TIMEOUT, &read, &length), 0u);
  EXPECT_EQ(read, 15000u);
  // A short time-out closes a silent client without touching the clock.
  value = 100;
  ASSERT_EQ(layer.listen.SetSockOpt(id, WNET_OPT_ACCEPT_TIMEOUT, &value, &length), 0u);
  ASSERT_EQ(layer.listen.GetSockOpt(id, WNET_OPT_ACCEPT_TIMEOUT, &read, &length), 0u);
  EXPECT_EQ(read, 100u);
  uint16_t port = 0;
  for (auto& line : layer.net.log().Lines())
    if (line.rfind("AddListen Success", 0) == 0) port = uint16_t(std::stoi(line.substr(line.find("port = ") + 7)));
  const int client = ConnectClient(kLoopback, port);
  ASSERT_GE(client, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadSome(client, 1, 2000), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  close(client);
}

TEST(ListenManager, SlotsAreTakenLowestFirstUpTo63) {
  Owner owner;  // outlives the sockets that notify it
  ListenLayer layer;
  const uint16_t port = FreePort();
  EXPECT_EQ(layer.listen.AddListen(kLoopback, 0, owner.notify()), 0u);
  EXPECT_EQ(layer.listen.AddListen(kLoopback, port, nullptr), 0u);
  EXPECT_FALSE(layer.net.log().Contains("AddListen,"));
  // One port on 63 loopback addresses.
  for (uint32_t i = 1; i <= 63; ++i) ASSERT_EQ(layer.listen.AddListen(Loopback(uint8_t(i)), port, owner.notify()), i);
  EXPECT_EQ(layer.listen.AddListen(Loopback(64), port, owner.notify()), 0u);
  EXPECT_TRUE(layer.net.log().Contains("AddListen,local ip = 127.0.0.64,port = " + std::to_string(port) + ".\n"));
  // The same address twice cannot bind.
  ASSERT_EQ(layer.listen.RemoveListen(3), 0u);
  EXPECT_EQ(layer.listen.RemoveListen(3), 1u);
  EXPECT_EQ(layer.listen.AddListen(Loopback(1), port, owner.notify()), 0u);
  EXPECT_TRUE(layer.net.log().Contains(",bind failed,error = "));
  const uint32_t again = layer.listen.AddListen(Loopback(3), port, owner.notify());
  ASSERT_EQ(again, 3u);
  uint32_t read = 0, length = 4;
  ASSERT_EQ(layer.listen.GetSockOpt(3, WNET_OPT_ACCEPT_TIMEOUT, &read, &length), 0u);
  EXPECT_EQ(read, 15000u);
  // Its queue is open again: an announced connection lands there.
  const int client = ConnectClient(Loopback(3), port);
  WriteAll(client, "x");
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_ACCEPTED));
  EXPECT_EQ(layer.DrainListen(3).size(), 1u);
  close(client);
}

TEST(ListenManager, RemovingAListenSocketClosesItsWaitingConnections) {
  Owner owner;  // outlives the sockets that notify it
  ListenLayer layer;
  const uint16_t port = FreePort();
  ASSERT_EQ(layer.listen.AddListen(kLoopback, port, owner.notify()), 1u);
  const int announced = ConnectClient(kLoopback, port);
  WriteAll(announced, "first");
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_ACCEPTED));
  const int silent = ConnectClient(kLoopback, port);
  ASSERT_TRUE(WaitUntil([&] { return layer.listen.GetPendingCount() == 1; }));
  EXPECT_EQ(layer.net.tcp().GetLiveCount(), 2u);

  ASSERT_EQ(layer.listen.RemoveListen(1), 0u);
  EXPECT_EQ(layer.net.tcp().GetLiveCount(), 0u);  // the unpopped 0x1006 and the pending one
  EXPECT_EQ(ReadSome(announced, 100, 1000), "");
  EXPECT_EQ(ReadSome(silent, 1, 1000), "");
  EXPECT_EQ(layer.listen.PopupMsg(1, 0), nullptr);
  EXPECT_EQ(ConnectClient(kLoopback, port), -1);
  close(announced);
  close(silent);
}

TEST(ListenManager, ConnectionClosedBeforeItsFirstDataIsNeverShown) {
  Owner owner;  // outlives the sockets that notify it
  ListenLayer layer;
  const uint16_t port = FreePort();
  ASSERT_EQ(layer.listen.AddListen(kLoopback, port, owner.notify()), 1u);
  const int client = ConnectClient(kLoopback, port);
  ASSERT_TRUE(WaitUntil([&] { return layer.listen.GetPendingCount() == 1; }));
  close(client);
  ASSERT_TRUE(WaitUntil([&] { return layer.net.tcp().GetLiveCount() == 0; }));
  EXPECT_EQ(layer.listen.GetPendingCount(), 0u);
  EXPECT_EQ(owner.Total(), 0);
  EXPECT_TRUE(layer.DrainListen(1).empty());
}

// Writes all of `text` to a pipe.
void WritePipe(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = write(fd, text.data() + done, text.size() - done);
    if (w <= 0) return;
    done += size_t(w);
  }
}

// Real clients (ncat): each that sends is announced exactly once however much it sends,
// and becomes an ordinary socket both ways; a silent one (receive-only, so it sends
// nothing, not even a close) is closed when the shortened accept time-out runs out, and
// its owner never hears of it.
TEST(ListenManager, NcatClientsAreAnnouncedOnceEachAndASilentOneIsClosed) {
  Owner owner;  // outlives the sockets that notify it
  ListenLayer layer;
  const uint16_t port = FreePort();
  const uint32_t listenId = layer.listen.AddListen(kLoopback, port, owner.notify());
  ASSERT_EQ(listenId, 1u);
  uint32_t timeout = 500, length = 4;
  ASSERT_EQ(layer.listen.SetSockOpt(listenId, WNET_OPT_ACCEPT_TIMEOUT, &timeout, &length), 0u);
  const std::vector<std::string> target = {"127.0.0.1", std::to_string(port)};

  std::vector<std::string> silentArgs = {"--recv-only"};
  silentArgs.insert(silentArgs.end(), target.begin(), target.end());
  Child silent("ncat", silentArgs, true);
  ASSERT_TRUE(silent.ok());
  ASSERT_TRUE(WaitUntil([&] { return layer.listen.GetPendingCount() == 1; }));
  const auto silentSince = std::chrono::steady_clock::now();

  constexpr int kClients = 4;
  std::vector<std::unique_ptr<Child>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<Child>("ncat", target, true));
    ASSERT_TRUE(clients.back()->ok());
    WritePipe(clients.back()->in(), "hello " + std::to_string(i) + "\n");
  }
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_ACCEPTED, kClients, 5000)) << owner.Count(WNET_EVENT_TCP_ACCEPTED);
  const auto announced = layer.DrainListen(listenId);
  ASSERT_EQ(announced.size(), size_t(kClients));

  // Which socket is which client: by the first line each sent.
  std::map<int, uint32_t> sockOf;
  for (const Event& e : announced) {
    EXPECT_EQ(e.type, uint32_t(WNET_EVENT_TCP_ACCEPTED));
    EXPECT_GE(e.sock, 256u);
    std::string data;
    ASSERT_TRUE(layer.net.CollectData(e.sock, 8, &data));
    ASSERT_EQ(data.rfind("hello ", 0), 0u) << data;
    sockOf[std::stoi(data.substr(6))] = e.sock;
  }
  ASSERT_EQ(sockOf.size(), size_t(kClients));

  for (int i = 0; i < kClients; ++i) {
    const std::string reply = "welcome " + std::to_string(i) + "\n";
    ASSERT_EQ(layer.net.tcp().SendData(sockOf[i], reply.data(), uint32_t(reply.size()), false), 0u);
    EXPECT_EQ(ReadSome(clients[i]->out(), reply.size()), reply);
    const std::string more = "more from " + std::to_string(i) + "\n";
    WritePipe(clients[i]->in(), more);
    std::string data;
    ASSERT_TRUE(layer.net.CollectData(sockOf[i], more.size(), &data));
    EXPECT_EQ(data, more);
  }

  ASSERT_TRUE(silent.WaitExit(5000)) << "the silent client was never closed";
  EXPECT_GE(std::chrono::steady_clock::now() - silentSince, std::chrono::milliseconds(400));
  EXPECT_EQ(layer.net.log().Count("Accept item timeout,sock = "), 1);
  EXPECT_EQ(layer.listen.GetPendingCount(), 0u);
  // Announced once each, the later data notwithstanding; nothing about the silent one.
  EXPECT_EQ(owner.Count(WNET_EVENT_TCP_ACCEPTED), kClients);
  EXPECT_EQ(layer.net.log().Count(" successed,remoteip = 127.0.0.1"), kClients);
  EXPECT_TRUE(layer.DrainListen(listenId).empty());
  EXPECT_EQ(layer.net.tcp().GetLiveCount(), uint32_t(kClients));
}

// Whether the peer's end reached end of stream within ms.
bool ClosedByUs(int fd, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[256];
  while (std::chrono::steady_clock::now() < end) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 10) <= 0) continue;
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return true;
  }
  return false;
}

// A slot whose queue holds 1,000 events accepts nothing more; a connection accepted
// before the queue filled up, whose first data then finds no room for its
// announcement, is closed at once rather than kept unannounced. Once the owner drains,
// accepting goes on.
TEST(ListenManager, FullQueueStopsAcceptingAndAnUnannouncableConnectionIsClosed) {
  constexpr int kFill = int(CListenManager::kQueueCapacity);
  DescriptorLimit limit(2 * kFill + 512);
  if (!limit.ok()) GTEST_SKIP() << "RLIMIT_NOFILE cannot be raised (hard limit " << limit.hard() << ")";
  Owner owner;  // outlives the sockets that notify it
  NetLayer net(kFill + 10);
  CListenManager listen;
  ASSERT_EQ(listen.Start(&net.tcp()), 0u);
  const uint16_t port = FreePort();
  const uint32_t listenId = listen.AddListen(kLoopback, port, owner.notify());
  ASSERT_EQ(listenId, 1u);

  const int early = ConnectClient(kLoopback, port);  // accepted, silent for now
  ASSERT_GE(early, 0);
  ASSERT_TRUE(WaitUntil([&] { return listen.GetPendingCount() == 1; }));
  std::vector<int> clients;
  for (int i = 0; i < kFill; ++i) {
    // Not too far ahead of the accept thread: a full backlog drops connects for a second.
    if (i % 64 == 0) WaitUntil([&] { return owner.Count(WNET_EVENT_TCP_ACCEPTED) >= i - 64; });
    const int client = ConnectClient(kLoopback, port);
    ASSERT_GE(client, 0) << i;
    WriteAll(client, "x");
    clients.push_back(client);
  }
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_ACCEPTED, kFill, 30000)) << owner.Count(WNET_EVENT_TCP_ACCEPTED);
  const int late = ConnectClient(kLoopback, port);  // waits in the system's backlog
  ASSERT_GE(late, 0);
  WriteAll(late, "late");
  EXPECT_FALSE(owner.WaitFor(WNET_EVENT_TCP_ACCEPTED, kFill + 1, 200)) << "announced into a full queue";

  WriteAll(early, "early");
  EXPECT_TRUE(ClosedByUs(early, 3000)) << "kept open although its owner cannot learn of it";
  EXPECT_TRUE(WaitUntil([&] { return listen.GetPendingCount() == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return net.tcp().GetLiveCount() == uint32_t(kFill); }));
  EXPECT_EQ(net.log().Count(" failed,remoteip = 127.0.0.1"), 1);

  // Draining makes room: the late connection is accepted and announced, last.
  std::vector<Event> announced;
  ASSERT_TRUE(WaitUntil([&] {
    for (const Event& e : Drain([&] { return listen.PopupMsg(listenId, 0); })) announced.push_back(e);
    return announced.size() >= size_t(kFill + 1);
  }));
  ASSERT_EQ(announced.size(), size_t(kFill + 1));
  std::string data;
  ASSERT_TRUE(net.CollectData(announced.back().sock, 4, &data));
  EXPECT_EQ(data, "late");
  for (int fd : clients) close(fd);
  close(early);
  close(late);
  listen.Stop();
}

// Lowers the soft descriptor limit to the lowest free descriptor, so that the next new
// descriptor fails with EMFILE; restored at the end.
class NoFreeDescriptor {
 public:
  NoFreeDescriptor() {
    getrlimit(RLIMIT_NOFILE, &m_old);
    const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(lowest);
    rlimit lowered = m_old;
    lowered.rlim_cur = rlim_t(lowest);
    m_ok = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~NoFreeDescriptor() { Restore(); }
  void Restore() {
    if (m_ok) setrlimit(RLIMIT_NOFILE, &m_old);
    m_ok = false;
  }
  bool ok() const { return m_ok; }

 private:
  rlimit m_old{};
  bool m_ok = false;
};

// An accept that fails with an error other than would-block (no descriptor left)
// becomes a 0x1007 event for the slot's owner; the listen socket stays open and
// accepts the waiting connection once descriptors are free and the queue drained.
TEST(ListenManager, AcceptErrorIsQueuedAsListenFailed) {
  Owner owner;  // outlives the sockets that notify it
  ListenLayer layer;
  const uint16_t port = FreePort();
  const uint32_t listenId = layer.listen.AddListen(kLoopback, port, owner.notify());
  ASSERT_EQ(listenId, 1u);
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = kLoopback;
  address.sin_port = htons(port);
  {
    NoFreeDescriptor none;
    ASSERT_TRUE(none.ok());
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(owner.WaitFor(WNET_EVENT_LISTEN_FAILED));
  }
  ASSERT_TRUE(WaitUntil([&] { return owner.Count(WNET_EVENT_LISTEN_FAILED) > 0; }));
  std::vector<Event> events = layer.DrainListen(listenId);
  ASSERT_FALSE(events.empty());
  for (const Event& e : events) {
    EXPECT_EQ(e.type, uint32_t(WNET_EVENT_LISTEN_FAILED));
    EXPECT_EQ(e.sock, listenId);
  }
  EXPECT_EQ(owner.LastSock(WNET_EVENT_LISTEN_FAILED), listenId);
  // The waiting connection is accepted now and announced with its first data.
  WriteAll(client, "after");
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_ACCEPTED));
  events = layer.DrainListen(listenId);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().type, uint32_t(WNET_EVENT_TCP_ACCEPTED));
  close(client);
}

// Pops race the removal and re-adding of the slot and the manager's stop and start.
// Every pop finds the slot under the manager's lock, so none reads a slot that is being
// closed or freed (ThreadSanitizer, and AddressSanitizer on a freed slot, tell).
TEST(ListenManager, PopsRacingRemoveAndStopReadNoSlotBeingClosed) {
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  CListenManager listen;
  ASSERT_EQ(listen.Start(&net.tcp()), 0u);
  const uint16_t port = FreePort();
  std::atomic<bool> stop{false};
  std::atomic<int> popped{0};
  std::thread popper([&] {
    while (!stop) {
      if (WNET_EVENT* event = listen.PopupMsg(1, 0)) {
        ++popped;
        WNET_FreeTcpMsg(1, event);
      }
    }
  });
  for (int round = 0; round < 60; ++round) {
    ASSERT_EQ(listen.AddListen(kLoopback, port, owner.notify()), 1u) << round;
    const int client = ConnectClient(kLoopback, port);
    ASSERT_GE(client, 0);
    WriteAll(client, "x");
    const int before = popped.load();
    // Sometimes popped before the slot goes, sometimes the slot goes first.
    if (round % 2 == 0) WaitUntil([&] { return popped.load() > before; }, 500);
    if (round % 10 == 9) {
      listen.Stop();
      ASSERT_EQ(listen.Start(&net.tcp()), 0u);
    } else {
      ASSERT_EQ(listen.RemoveListen(1), 0u);
    }
    close(client);
  }
  stop = true;
  popper.join();
  EXPECT_GE(popped.load(), 30);
  listen.Stop();
}

}  // namespace

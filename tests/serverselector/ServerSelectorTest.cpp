// The server selector against the real socket layer: scripted UDP ping responders on
// 127.0.0.x (answering, slowed, silent, forging), ICMP echo inside a network namespace
// the test makes, and the clock hook for the two-second and one-hour waits.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/WClock.h"
#include "gantrel/framework/configcenter.h"
#include "gantrel/sessionmanager/MsgWriter.h"
#include "gantrel/sessionmanager/NameServerPing.h"
#include "gantrel/sessionmanager/ServerSelector.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "gantrel/wnetwork/wnetwork.h"
#include "platform/clock.h"
#include "tests/sessionmanager/DnsPeers.h"
#include "tests/sessionmanager/HeapBuffer.h"
#include "tests/sessionmanager/LogCapture.h"
#include "tests/sessionmanager/PingResponder.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using sessiontest::PingResponder;
using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool WaitFor(const std::function<bool()>& done, int ms = 3000) { return testsupport::WaitUntil(done, ms, 5); }

ServerAddrInner Entry(uint32_t ip, uint16_t port, uint16_t type, bool fromDomain = false) {
  ServerAddrInner e;
  e.ip = ip;
  e.port = port;
  e.addrType = type;
  e.bFromDomain = fromDomain ? 1 : 0;
  return e;
}

std::string Dotted(uint32_t ip) {
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &ip, text, sizeof text);
  return text;
}

const char* TypeName(uint16_t type) {
  switch (type) {
    case SERVER_ADDR_TCP:
      return "TCP";
    case SERVER_ADDR_UDP:
      return "UDP";
    case SERVER_ADDR_HTTP:
      return "HTTP";
    case SERVER_ADDR_KCP:
      return "KCP";
  }
  return "?";
}

std::string Order(const std::vector<ServerAddrItem>& items) {
  std::string text;
  for (const ServerAddrItem& i : items) text += std::string(TypeName(i.addrType)) + ":" + Dotted(i.ip) + " ";
  return text;
}

std::string OrderWithPorts(const std::vector<ServerAddrInner>& items) {
  std::string text;
  for (const ServerAddrInner& i : items) {
    text += std::string(TypeName(i.addrType)) + ":" + Dotted(i.ip) + ":" + std::to_string(i.port) +
            (i.bFromDomain ? "d" : "") + " ";
  }
  return text;
}

// A clock move made by the test while a round runs: once `afterMs` real milliseconds
// passed (and `when` holds, if given), the clock jumps `advanceMs`.
struct ClockPush {
  int afterMs;
  int advanceMs;
  std::function<bool()> when;
};

struct SortRun {
  std::vector<ServerAddrItem> out;
  int64_t realMs = 0;
  bool finished = false;
};

SortRun RunSort(const std::function<void(std::vector<ServerAddrItem>*)>& sort, std::vector<ClockPush> pushes = {}) {
  SortRun run;
  std::atomic<bool> done{false};
  const auto start = Clock::now();
  std::thread caller([&] {
    sort(&run.out);
    done = true;
  });
  size_t next = 0;
  while (!done && MsSince(start) < 10000) {
    if (next < pushes.size() && MsSince(start) >= pushes[next].afterMs &&
        (!pushes[next].when || pushes[next].when())) {
      platform::AdvanceClockForTest(int64_t(pushes[next].advanceMs) * 1000);
      ++next;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.realMs = MsSince(start);
  run.finished = done;
  caller.join();
  return run;
}

class ServerSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_component->NonDelegatingAddRef();
    ASSERT_TRUE(m_component->InitNetwork(true, true, 100, 100, nullptr));
    ASSERT_TRUE(m_writer.Init(m_net, &m_allocator));
    WriteFile(m_dir / "resolv.conf", "# no name server\n");
    // Timed waits notice clock moves from the start.
    platform::AdvanceClockForTest(0);
  }
  void TearDown() override {
    m_selector.reset();
    m_component->ReleaseNetwork();
    m_component->NonDelegatingRelease();
    platform::ResetClockForTest();
  }

  DNSResolverOptions ResolverOptions() {
    DNSResolverOptions options;
    options.resolvConf = m_dir / "resolv.conf";
    return options;
  }
  CServerSelector* Make(bool start = true, IConfigCenter* config = nullptr) {
    m_selector = std::make_unique<CServerSelector>(ResolverOptions());
    EXPECT_TRUE(m_selector->Init(m_net, &m_writer, config));
    if (start) {
      EXPECT_TRUE(m_selector->Start());
    }
    return m_selector.get();
  }
  SortRun Sort(const std::vector<ServerAddrInner>& entries, uint8_t waitForAll, std::vector<ClockPush> pushes = {}) {
    return RunSort([&](std::vector<ServerAddrItem>* out) { m_selector->SortServerList(entries, out, waitForAll); },
                   std::move(pushes));
  }
  // Whether the selector thread looked at a round that began after `before` checks:
  // its pings carry send ticks taken before any clock move made from now on.
  std::function<bool()> RoundChecked() {
    const int before = CountLogged("GetBestValue Info.");
    return [this, before] { return CountLogged("GetBestValue Info.") > before; };
  }
  int CountLogged(const std::string& prefix) {
    int n = 0;
    for (const auto& r : m_log.records()) n += r.text.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  uint32_t CachedValue(uint32_t ip) {
    for (const ServerAddrInner& c : m_selector->GetPingCache())
      if (c.ip == ip) return c.pingVal;
    return kPingValNone;
  }

  LogCapture m_log;
  TempDir m_dir;
  CFWNetwork* m_component = new CFWNetwork(nullptr, nullptr);
  IWNetwork* m_net = m_component;
  CHeapAllocator m_allocator;
  CMsgWriter m_writer;
  std::unique_ptr<CServerSelector> m_selector;
};

TEST(ServerSelectorOrder, PreferenceThenTransportThenRoundTripWithDomainAdvantage) {
  struct Case {
    const char* what;
    ServerAddrInner a, b;
    bool aFirst;
  };
  auto with = [](ServerAddrInner e, uint32_t ping, bool prefer = false) {
    e.pingVal = ping;
    e.bPrefer = prefer ? 1 : 0;
    return e;
  };
  const uint32_t x = Ip("192.0.2.1"), y = Ip("192.0.2.2");
  const Case cases[] = {
      {"preferred TCP before a faster UDP", with(Entry(x, 1, SERVER_ADDR_TCP), 500, true),
       with(Entry(y, 1, SERVER_ADDR_UDP), 5), true},
      {"UDP before TCP whatever the round trips", with(Entry(x, 1, SERVER_ADDR_UDP), 1900),
       with(Entry(x, 1, SERVER_ADDR_TCP), 1), true},
      {"KCP before TCP", with(Entry(x, 1, SERVER_ADDR_KCP), 900), with(Entry(y, 1, SERVER_ADDR_TCP), 1), true},
      {"TCP before HTTP", with(Entry(x, 1, SERVER_ADDR_TCP), 900), with(Entry(y, 1, SERVER_ADDR_HTTP), 1), true},
      {"UDP before KCP", with(Entry(x, 1, SERVER_ADDR_UDP), 900), with(Entry(y, 1, SERVER_ADDR_KCP), 1), true},
      {"same transport: faster first", with(Entry(x, 1, SERVER_ADDR_TCP), 29), with(Entry(y, 1, SERVER_ADDR_TCP), 30),
       true},
      {"same round trip: neither first", with(Entry(x, 1, SERVER_ADDR_TCP), 30),
       with(Entry(y, 1, SERVER_ADDR_TCP), 30), false},
      {"host-name entry at 35 before numeric at 30", with(Entry(x, 1, SERVER_ADDR_TCP, true), 35),
       with(Entry(y, 1, SERVER_ADDR_TCP), 30), true},
      {"numeric at 30 after host-name entry at 35", with(Entry(y, 1, SERVER_ADDR_TCP), 30),
       with(Entry(x, 1, SERVER_ADDR_TCP, true), 35), false},
      {"host-name entry at 45 after numeric at 30", with(Entry(x, 1, SERVER_ADDR_TCP, true), 45),
       with(Entry(y, 1, SERVER_ADDR_TCP), 30), false},
      {"numeric at 30 before host-name entry at 45", with(Entry(y, 1, SERVER_ADDR_TCP), 30),
       with(Entry(x, 1, SERVER_ADDR_TCP, true), 45), true},
      {"timed-out entries ordered by transport only", with(Entry(x, 1, SERVER_ADDR_UDP), 2000),
       with(Entry(y, 1, SERVER_ADDR_TCP), 2000), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.aFirst, CompareServerAddr(c.a, c.b)) << c.what;
    if (c.aFirst) {
      EXPECT_FALSE(CompareServerAddr(c.b, c.a)) << c.what;
    }
  }
}

TEST_F(ServerSelectorTest, ReadsAddressLinks) {
  CConfigCenter* centre = new CConfigCenter(nullptr, nullptr, "");
  centre->NonDelegatingAddRef();
  centre->Set(kDnsAsyncKey, "false");  // the resolver asks the centre: only the system way
  Make(false, centre);
  EXPECT_FALSE(m_selector->GetResolver()->HasDnsClient());

  const int32_t all = SERVER_ADDR_TCP | SERVER_ADDR_UDP | SERVER_ADDR_HTTP | SERVER_ADDR_KCP;
  struct Case {
    const char* link;
    int32_t mask;
    const char* entries;  // "" when the link yields nothing
  } cases[] = {
      {"TCP:192.0.2.10:8000;UDP:192.0.2.11:8001;", all, "TCP:192.0.2.10:8000 UDP:192.0.2.11:8001 "},
      {"tcp:192.0.2.10:8000", all, "TCP:192.0.2.10:8000 "},
      {"TCP:192.0.2.10:0;", all, ""},
      {"TCP:192.0.2.10:x;", all, ""},
      {"TCP:192.0.2.10:65536;", all, ""},
      {"TCP:192.0.2.10:65537;", all, "TCP:192.0.2.10:1 "},
      {"TCP:192.0.2.10:99999999999999999999999;", all, "TCP:192.0.2.10:65535 "},
      {"TCP:192.0.2.10:8000;TCP:192.0.2.10:8000;", all, "TCP:192.0.2.10:8000 "},
      {";;TCP:192.0.2.10:8000;;KCP:192.0.2.10:8000", all, "TCP:192.0.2.10:8000 KCP:192.0.2.10:8000 "},
      {"UDP:192.0.2.11:8001;UDP:192.0.2.12:8001", SERVER_ADDR_TCP, ""},
      {"HTTP:192.0.2.10:80;TCP:192.0.2.10:81", SERVER_ADDR_TCP | SERVER_ADDR_UDP | SERVER_ADDR_KCP,
       "TCP:192.0.2.10:81 "},
      {"HTTP:192.0.2.10:80", all, "HTTP:192.0.2.10:80 "},
      {"SCTP:192.0.2.10:80;TCP192.0.2.10;TCP:192.0.2.10", all, ""},
      {"TCP:localhost:9000;UDP:127.0.0.1:9001", all, "UDP:127.0.0.1:9001d TCP:127.0.0.1:9000d "},
      {"TCP:no-such-host.invalid:9000;TCP:a:b:9001", all, ""},
  };
  for (const Case& c : cases) {
    std::vector<ServerAddrInner> out;
    EXPECT_EQ(*c.entries != '\0', m_selector->ParseAddrLink(c.link, &out, c.mask)) << c.link;
    EXPECT_EQ(c.entries, OrderWithPorts(out)) << c.link;
  }
  std::vector<ServerAddrInner> out = {Entry(1, 1, 1)};
  EXPECT_FALSE(m_selector->ParseAddrLink(nullptr, &out, all));
  EXPECT_TRUE(out.empty());
  // A host name longer than a host-name entry holds is skipped, not cut.
  EXPECT_FALSE(m_selector->ParseAddrLink(("TCP:" + std::string(256, 'a') + ":80").c_str(), &out, all));

  // Behind a proxy a host name after an accepted entry is skipped; one before is resolved.
  WNET_CONFIG proxy;
  proxy.nProxyType = WNET_PROXY_HTTP;
  m_net->SetConfig(&proxy);
  EXPECT_TRUE(m_selector->ParseAddrLink("TCP:192.0.2.10:8000;TCP:localhost:8001", &out, all));
  EXPECT_EQ("TCP:192.0.2.10:8000 ", OrderWithPorts(out));
  EXPECT_TRUE(m_selector->ParseAddrLink("TCP:localhost:8001;TCP:192.0.2.10:8000", &out, all));
  EXPECT_EQ("TCP:192.0.2.10:8000 TCP:127.0.0.1:8001d ", OrderWithPorts(out));  // names after numbers
  WNET_CONFIG none;
  m_net->SetConfig(&none);

  m_selector.reset();
  centre->NonDelegatingRelease();
}

TEST_F(ServerSelectorTest, OrdersByPreferenceTransportAndMeasuredRoundTrip) {
  PingResponder fast("127.0.0.2", 0);
  PingResponder slow("127.0.0.3", 150);
  ASSERT_TRUE(fast.ok() && slow.ok());
  const uint32_t silent = Ip("127.0.0.4");
  const ServerAddrInner fastUdp = Entry(fast.ip(), fast.port(), SERVER_ADDR_UDP);
  const ServerAddrInner fastTcp = Entry(fast.ip(), fast.port(), SERVER_ADDR_TCP);
  const ServerAddrInner slowUdp = Entry(slow.ip(), slow.port(), SERVER_ADDR_UDP);
  const ServerAddrInner slowTcp = Entry(slow.ip(), slow.port(), SERVER_ADDR_TCP);
  const ServerAddrInner slowDomainTcp = Entry(slow.ip(), slow.port(), SERVER_ADDR_TCP, true);
  const ServerAddrInner silentUdp = Entry(silent, 9, SERVER_ADDR_UDP);
  const ServerAddrInner silentTcp = Entry(silent, 9, SERVER_ADDR_TCP);
  // The silent address settles at 2000 ms once the answering ones are in.
  auto settleSilent = [&] {
    return std::vector<ClockPush>{{20, 2100, [&] { return CachedValue(slow.ip()) != kPingValNone; }}};
  };

  struct Case {
    const char* what;
    std::vector<ServerAddrInner> entries;
    uint32_t prefer;
    uint8_t waitForAll;
    bool pushClock;
    const char* order;
  } cases[] = {
      {"faster first within a transport", {slowTcp, fastTcp}, 0, 1, false, "TCP:127.0.0.2 TCP:127.0.0.3 "},
      {"UDP first whatever the round trip", {fastTcp, slowUdp}, 0, 1, false, "UDP:127.0.0.3 TCP:127.0.0.2 "},
      {"one series per address: UDP and TCP of one server", {fastTcp, fastUdp, slowTcp}, 0, 1, false,
       "UDP:127.0.0.2 TCP:127.0.0.2 TCP:127.0.0.3 "},
      {"preferred address first", {fastUdp, slowTcp}, Ip("127.0.0.3"), 1, false, "TCP:127.0.0.3 UDP:127.0.0.2 "},
      {"early end leaves the slow and the silent out", {silentUdp, slowUdp, fastUdp}, 0, 0, false,
       "UDP:127.0.0.2 "},
      {"a host-name entry outstanding holds the round", {fastTcp, slowDomainTcp}, 0, 0, false,
       "TCP:127.0.0.2 TCP:127.0.0.3 "},
      {"waiting for all: the silent one last at 2000", {silentTcp, slowTcp, fastTcp}, 0, 1, true,
       "TCP:127.0.0.2 TCP:127.0.0.3 TCP:127.0.0.4 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make();
    if (c.prefer) m_selector->SetPreferAddr(c.prefer);
    const SortRun run = Sort(c.entries, c.waitForAll, c.pushClock ? settleSilent() : std::vector<ClockPush>{});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(c.order, Order(run.out));
    EXPECT_LT(run.realMs, 1500);
    m_selector.reset();
    platform::ResetClockForTest();
  }
  // Three pings per series, one series per address: the fast server saw 3 per case.
  EXPECT_TRUE(WaitFor([&] { return fast.pings() == 3 * 7; })) << fast.pings();
  EXPECT_TRUE(m_log.Contains("SetPreferAddr : 127.0.0.3.\n"));
}

TEST_F(ServerSelectorTest, ThreePeersOneSlowOneSilentChooseWithinTheFastRoundTrip) {
  PingResponder fast("127.0.0.2", 0);
  PingResponder slow("127.0.0.3", 150);
  PingResponder silent("127.0.0.4", 0, PingResponder::Mode::Silent);
  ASSERT_TRUE(fast.ok() && slow.ok() && silent.ok());
  const std::vector<ServerAddrInner> all = {Entry(silent.ip(), silent.port(), SERVER_ADDR_UDP),
                                            Entry(slow.ip(), slow.port(), SERVER_ADDR_UDP),
                                            Entry(fast.ip(), fast.port(), SERVER_ADDR_UDP)};
  Make();

  // A connector's first round: the fast server decides it; neither the slow one's
  // 150 ms nor the silent one's 2 s are waited for.
  const SortRun first = Sort(all, 0);
  ASSERT_TRUE(first.finished);
  EXPECT_EQ("UDP:127.0.0.2 ", Order(first.out));
  EXPECT_LT(first.realMs, 500);
  EXPECT_LT(CachedValue(fast.ip()), 100u);

  // Its next round with the two left: their first series are still out, so nothing is
  // sent again; the slow one wins with its round trip, the silent one is left out.
  const SortRun second = Sort({all[0], all[1]}, 0);
  ASSERT_TRUE(second.finished);
  EXPECT_EQ("UDP:127.0.0.3 ", Order(second.out));
  EXPECT_LT(second.realMs, 1000);
  EXPECT_TRUE(WaitFor([&] { return slow.pings() == 3; }));
  EXPECT_EQ(3, slow.pings());
  const uint32_t slowValue = CachedValue(slow.ip());
  EXPECT_GE(slowValue, 140u);
  EXPECT_LT(slowValue, 1000u);

  // The manager's list waits for all: the silent one settles after 2000 ms (moved by the
  // clock hook), ordered last; the others come from the cache without new pings.
  const int fastPings = fast.pings();
  const SortRun list = Sort(all, 1, {{0, 2100, RoundChecked()}});
  ASSERT_TRUE(list.finished);
  EXPECT_EQ("UDP:127.0.0.2 UDP:127.0.0.3 UDP:127.0.0.4 ", Order(list.out));
  EXPECT_EQ(kPingValTimedOut, CachedValue(silent.ip()));
  EXPECT_EQ(fastPings, fast.pings());
  EXPECT_EQ(3, silent.pings());
  EXPECT_LT(list.realMs, 1500);
}

TEST_F(ServerSelectorTest, EntriesOfOneAddressAreOrderedWithoutARound) {
  PingResponder server("127.0.0.2", 0);
  ASSERT_TRUE(server.ok());
  Make();
  const SortRun run = Sort({Entry(server.ip(), 7, SERVER_ADDR_TCP), Entry(server.ip(), server.port(), SERVER_ADDR_UDP),
                            Entry(server.ip(), 8, SERVER_ADDR_KCP)},
                           1);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ("UDP:127.0.0.2 KCP:127.0.0.2 TCP:127.0.0.2 ", Order(run.out));
  // No round: the server was never pinged (the time only rules out a hang, also in a
  // slow run).
  EXPECT_LT(run.realMs, 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(0, server.pings());
  EXPECT_EQ(0, CountLogged("GetBestValue Info."));
}

TEST_F(ServerSelectorTest, CacheServesAnAddressForAnHourWhateverPortOrTransport) {
  PingResponder server("127.0.0.2", 0);
  PingResponder other("127.0.0.7", 0);
  ASSERT_TRUE(server.ok() && other.ok());
  Make();
  const SortRun first =
      Sort({Entry(server.ip(), server.port(), SERVER_ADDR_UDP), Entry(other.ip(), other.port(), SERVER_ADDR_UDP)}, 1);
  EXPECT_EQ(2u, first.out.size());
  ASSERT_TRUE(WaitFor([&] { return server.pings() == 3 && other.pings() == 3; }));

  // Same addresses, other ports and transport: the cached values, no ping.
  const SortRun again = Sort({Entry(server.ip(), 7, SERVER_ADDR_TCP), Entry(other.ip(), 7, SERVER_ADDR_TCP)}, 1);
  EXPECT_EQ(2u, again.out.size());
  EXPECT_LT(again.realMs, 200);
  EXPECT_EQ(3, server.pings());
  EXPECT_EQ(4u, m_selector->GetPingCache().size());

  // An hour later the values are dropped and the addresses are pinged again.
  platform::AdvanceClockForTest(3600LL * 1000 * 1000);
  const SortRun later =
      Sort({Entry(server.ip(), server.port(), SERVER_ADDR_UDP), Entry(other.ip(), other.port(), SERVER_ADDR_UDP)}, 1);
  EXPECT_EQ(2u, later.out.size());
  EXPECT_TRUE(WaitFor([&] { return server.pings() == 6; }));
  EXPECT_EQ(2, CountLogged("Ping cache value timeout,IP 127.0.0.2,"));

  // Outcomes of connect attempts are recorded on the cached entry.
  const ServerAddrItem item{server.ip(), server.port(), SERVER_ADDR_UDP};
  m_selector->UpdateAbleConnected(&item, 0);
  m_selector->UpdateAbleConnected(&item, 0);
  EXPECT_EQ(1, CountLogged("UpdateAbleConnected IP 127.0.0.2,bAbleConnected = 0,"));
}

TEST_F(ServerSelectorTest, RepliesCountOnlyFromThePingedAddressAndPortWithTheSentTick) {
  PingResponder server("127.0.0.2", 0, PingResponder::Mode::ForgeFirst);
  PingResponder other("127.0.0.7", 0);
  ASSERT_TRUE(server.ok() && other.ok());
  Make();
  const SortRun run =
      Sort({Entry(server.ip(), server.port(), SERVER_ADDR_UDP), Entry(other.ip(), other.port(), SERVER_ADDR_UDP)}, 1);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ("UDP:127.0.0.7 UDP:127.0.0.2 ", Order(run.out));
  EXPECT_EQ(4, server.forged());
  // The forged replies came at once; only the true one, 100 ms later, was taken.
  EXPECT_GE(CachedValue(server.ip()), 90u);
  EXPECT_GE(run.realMs, 90);
  // The one naming another address matches no series at all and is simply dropped.
  EXPECT_EQ(3, CountLogged("Session Ping reply refused,"));
}

TEST_F(ServerSelectorTest, WithoutItsThreadOrWithAStalledOneNoCallerHangs) {
  // Initialised but not started: answers at once and leaves the list alone.
  Make(false);
  std::vector<ServerAddrItem> out = {ServerAddrItem{1, 2, 3}};
  m_selector->SortServerList({Entry(Ip("127.0.0.2"), 9, SERVER_ADDR_TCP)}, &out, 0);
  EXPECT_EQ(1u, out.size());
  EXPECT_TRUE(m_log.Contains("SortServerList: selector thread not running.\n"));

  // A selector thread that never ends a round: each round is settled by the caller
  // after its bound, the UDP one and the ICMP one.
  class StalledSelector : public CServerSelector {
   public:
    using CServerSelector::CServerSelector;
    ~StalledSelector() override { Stop(); }

   protected:
    int ThreadProcEx() override {
      while (WaitForStop(0xFFFFFFFFu) != 0) {
      }
      return 0;
    }
  };
  m_selector = std::make_unique<StalledSelector>(ResolverOptions());
  ASSERT_TRUE(m_selector->Init(m_net, &m_writer, nullptr));
  ASSERT_TRUE(m_selector->Start());
  // The clock jumps past the bound again and again until the caller is back.
  std::vector<ClockPush> pushes;
  for (int i = 1; i <= 40; ++i) pushes.push_back({20 * i, 3100, nullptr});
  const SortRun run = Sort(
      {Entry(Ip("127.0.0.2"), 9, SERVER_ADDR_TCP), Entry(Ip("127.0.0.3"), 9, SERVER_ADDR_UDP)}, 0, pushes);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ("UDP:127.0.0.3 TCP:127.0.0.2 ", Order(run.out));
  EXPECT_EQ(2, CountLogged("Ping round not ended within 3000 ms, settled by the caller.\n"));
  EXPECT_LT(run.realMs, 2000);
}

TEST_F(ServerSelectorTest, StopWakesACallerWaitingForItsRound) {
  Make();
  std::atomic<bool> done{false};
  std::vector<ServerAddrItem> out;
  std::thread caller([&] {
    m_selector->SortServerList({Entry(Ip("127.0.0.4"), 9, SERVER_ADDR_UDP), Entry(Ip("127.0.0.5"), 9, SERVER_ADDR_UDP)},
                               &out, 1);
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return CountLogged("GetBestValue Info.") > 0; }));
  const auto start = Clock::now();
  m_selector->Stop();
  caller.join();
  EXPECT_TRUE(done);
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(0u, m_selector->GetPingSocket());
  EXPECT_FALSE(m_log.Contains("udp-ping failed, start icmp- ping. \n"));
}

TEST_F(ServerSelectorTest, ResolverPingsNameServersThroughTheSocketLayer) {
  WriteFile(m_dir / "resolv.conf", "nameserver 127.0.0.1\n");
  Make();
  DNSResolver* resolver = m_selector->GetResolver();
  ASSERT_TRUE(resolver->HasDnsClient());
  if (m_net->GetPingResult(Ip("127.0.0.1"), nullptr, nullptr, nullptr) == 17u) GTEST_SKIP() << "no ICMP socket";
  // The loopback name server answers the echo: the asynchronous way becomes usable.
  EXPECT_TRUE(WaitFor([&] { return resolver->IsAsyncUsable(); }));
  EXPECT_EQ(1, CountLogged("DNSResolver::ProcessPingMsg nameserver[127.0.0.1] ping time["));
}

struct Deliveries {
  std::atomic<int> count{0};
  std::atomic<pthread_t> thread{};
  static int Callback(uint32_t message, uint64_t eventType, uint64_t address, uint32_t, uint64_t user,
                      const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<Deliveries*>(user);
    if (message == 200 && eventType == kPingResultEvent && address == Ip("127.0.0.1")) {
      self->thread = pthread_self();
      ++self->count;
    }
    return 1;
  }
  WBASE_NOTIFY record() {
    WBASE_NOTIFY n;
    n.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    n.pCallback = &Deliveries::Callback;
    n.nMessage = 200;
    n.nUserData = reinterpret_cast<uint64_t>(this);
    return n;
  }
};

TEST_F(ServerSelectorTest, NameServerPingHandsResultsOnFromItsOwnThreadAndNothingAfterShutdown) {
  if (m_net->GetPingResult(Ip("127.0.0.1"), nullptr, nullptr, nullptr) == 17u) GTEST_SKIP() << "no ICMP socket";
  Deliveries got;
  const WBASE_NOTIFY record = got.record();
  {
    CNameServerPing ping(m_net);
    ASSERT_TRUE(ping.Start());
    ASSERT_TRUE(ping.Ping(Ip("127.0.0.1"), &record));
    ASSERT_TRUE(WaitFor([&] { return got.count == 1; }));
    // A fresh result is answered at once by the service, yet never on the caller's
    // thread, where the resolver holds its lock.
    ASSERT_TRUE(ping.Ping(Ip("127.0.0.1"), &record));
    ASSERT_TRUE(WaitFor([&] { return got.count == 2; }));
    EXPECT_FALSE(pthread_equal(got.thread.load(), pthread_self()));

    // Stale results: these register with the service and send; shut down with them out.
    platform::AdvanceClockForTest(16'000'000);
    for (int i = 0; i < 20; ++i) ping.Ping(Ip("127.0.0.1"), &record);
    ping.Shutdown();
    const int atShutdown = got.count;
    EXPECT_FALSE(ping.Ping(Ip("127.0.0.1"), &record));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(atShutdown, got.count);
  }
  // Gone: further results of the service reach nobody.
  platform::AdvanceClockForTest(16'000'000);
  Deliveries other;
  const WBASE_NOTIFY otherRecord = other.record();
  ASSERT_EQ(0u, m_net->Ping(Ip("127.0.0.1"), &otherRecord));
  ASSERT_TRUE(WaitFor([&] { return other.count == 1; }));
}

TEST_F(ServerSelectorTest, IcmpRoundInANamespaceWhenNoAddressAnswersUdp) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "needs root for a network namespace";
  ASSERT_TRUE(ns.Ip("link add v0 type veth peer name v1"));
  ASSERT_TRUE(ns.Ip("addr add 10.77.0.1/24 dev v0"));
  ASSERT_TRUE(ns.Ip("link set v0 up"));
  ASSERT_TRUE(ns.Ip("link set v1 up"));
  // The socket layer, its echo socket and the selector's ping socket live in there.
  m_component->ReleaseNetwork();
  bool up = false;
  ASSERT_TRUE(ns.RunInside([&] { up = m_component->InitNetwork(true, true, 100, 100, nullptr); }));
  ASSERT_TRUE(up);
  if (m_net->GetPingResult(Ip("127.0.0.1"), nullptr, nullptr, nullptr) == 17u) GTEST_SKIP() << "no ICMP socket";
  const uint32_t nobody = Ip("10.77.0.9");  // on the link, no host behind it
  const ServerAddrInner silentTcp = Entry(nobody, 9, SERVER_ADDR_TCP);
  const ServerAddrInner loopbackTcp = Entry(Ip("127.0.0.3"), 9, SERVER_ADDR_TCP);
  const ServerAddrInner loopbackUdp = Entry(Ip("127.0.0.2"), 9, SERVER_ADDR_UDP);
  auto icmpRounds = [&] { return CountLogged("udp-ping failed, start icmp- ping. \n"); };

  struct Case {
    std::vector<ServerAddrInner> entries;
    uint8_t waitForAll;
    const char* order;
  } cases[] = {
      // The first echo answer ends the round; the silent address is left out.
      {{silentTcp, loopbackUdp}, 0, "UDP:127.0.0.2 "},
      // Waiting for all: the silent one settles at 2000 and comes after its transport's
      // answering address.
      {{silentTcp, loopbackTcp, loopbackUdp}, 1, "UDP:127.0.0.2 TCP:127.0.0.3 TCP:10.77.0.9 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.waitForAll));
    ASSERT_TRUE(ns.RunInside([&] { Make(); }));
    const int before = icmpRounds();
    // No UDP answer at all: after the 2 s UDP round the ICMP round; the silent address
    // settles after 2 s more when the round waits for it.
    std::vector<ClockPush> pushes = {{0, 2100, RoundChecked()}};
    auto echoed = [&](const ServerAddrInner& e) {
      const uint32_t v = CachedValue(e.ip);
      return v != kPingValNone && v != kPingValTimedOut;
    };
    if (c.waitForAll) {
      pushes.push_back(
          {20, 2100, [&] { return icmpRounds() == before + 1 && echoed(loopbackTcp) && echoed(loopbackUdp); }});
    }
    const SortRun run = Sort(c.entries, c.waitForAll, pushes);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(c.order, Order(run.out));
    EXPECT_EQ(before + 1, icmpRounds());
    EXPECT_LT(run.realMs, 2000);
    m_selector.reset();
  }
  EXPECT_GE(CountLogged("recv ping ip:"), 3);
}

}  // namespace

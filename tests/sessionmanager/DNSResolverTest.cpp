// The name resolver with a fake ping service, a fake system lookup where the test
// needs to know what the system would answer, and real name servers (dnsmasq, or a
// scripted UDP server) named by a temporary resolver configuration file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "base/WClock.h"
#include "gantrel/sessionmanager/DNSResolver.h"
#include "platform/clock.h"
#include "tests/sessionmanager/DnsPeers.h"
#include "tests/sessionmanager/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Answers at once for the addresses in `answering`; records every ping.
class FakePing : public INameServerPing {
 public:
  explicit FakePing(std::set<uint32_t> answering = {}) : m_answering(std::move(answering)) {}
  virtual ~FakePing() = default;
  // Returns true for a silent address too: the ping counts as sent, and noticing the missing
  // answer is left to the resolver's time-out. The notify goes out after the lock is released, so
  // whatever it runs may call back into this fake without blocking on m_mutex.
  bool Ping(uint32_t ip, const WBASE_NOTIFY* notify) override {
    bool answer;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_pinged.push_back(ip);
      answer = m_answering.count(ip) != 0;
    }
    if (answer) WBASELIB::WBaseNotifyDeliver(notify, kPingResultEvent, ip, 0);
    return true;
  }
  std::vector<uint32_t> pinged() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_pinged;
  }

 private:
  std::mutex m_mutex;
  std::set<uint32_t> m_answering;
  std::vector<uint32_t> m_pinged;
};

// An empty value makes GetBool fail and leave *out alone, which stands for a switch that is not
// configured. That is a different case from a switch set to false.
class FakeConfig : public IDnsConfig {
 public:
  explicit FakeConfig(std::optional<bool> value) : m_value(value) {}
  virtual ~FakeConfig() = default;
  bool GetBool(const char* key, bool* out) override {
    if (std::string(key) != kDnsAsyncKey || !m_value) return false;
    *out = *m_value;
    return true;
  }

 private:
  std::optional<bool> m_value;
};

// What the system resolver would answer, counted.
struct FakeLookup {
  std::map<std::string, uint32_t> known;
  std::atomic<int> calls{0};
  std::vector<uint32_t> limits;
  std::mutex mutex;
  int sleepMs = 0;  // each call takes this long (at most its limit)

  // The returned function captures this object, so the FakeLookup has to outlive any resolver that
  // was given it. Names are matched exactly, including letter case, and an unknown one gives
  // kNoAddress.
  SystemLookup fn() {
    return [this](const char* name, uint32_t limitMs) {
      ++calls;
      {
        std::lock_guard<std::mutex> hold(mutex);
        limits.push_back(limitMs);
      }
      // Sleeps with the mutex released and no longer than the caller allows: with sleepMs 10000
      // and a limit of 200 the call takes 200 ms. A resolver that passed on too large a limit
      // would show up as lost time.
      if (sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(sleepMs, limitMs)));
      const auto it = known.find(name);
      return it == known.end() ? kNoAddress : it->second;
    };
  }
};

bool WaitFor(const std::function<bool()>& done, int ms = 2000) { return testsupport::WaitUntil(done, ms, 5); }

DomainAddrItem Name(const char* domain, uint16_t port, uint16_t type = SERVER_ADDR_TCP) {
  DomainAddrItem item;
  item.domain = domain;
  item.port = port;
  item.addrType = type;
  return item;
}

std::string Entries(const std::vector<ServerAddrInner>& out) {
  std::string text;
  for (const ServerAddrInner& e : out) {
    char ip[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &e.ip, ip, sizeof ip);
    text += std::string(ip) + ":" + std::to_string(e.port) + "/" + std::to_string(e.addrType) +
            (e.bFromDomain ? "d" : "") + " ";
  }
  return text;
}

class DNSResolverTest : public ::testing::Test {
 protected:
  // The resolver goes first, while the lookup, the directory and a derived fixture's members still
  // exist, and before the clock is put back. Leaving it to the destructors would let it outlive
  // the derived members, which are destroyed before those of this base.
  void TearDown() override {
    m_resolver.reset();
    platform::ResetClockForTest();
  }

  // A resolver whose configuration file names `servers` at `port`.
  DNSResolver* Make(const std::string& servers, uint16_t port, bool fakeLookup = true) {
    WriteFile(conf(), servers);
    DNSResolverOptions options;
    options.resolvConf = conf();
    options.nameServerPort = port;
    if (fakeLookup) options.lookup = m_lookup.fn();
    // Assigning destroys the previous resolver, so a pointer from an earlier Make() is dead after
    // the next call. The loops over cases fetch the pointer anew each time.
    m_resolver = std::make_unique<DNSResolver>(options);
    return m_resolver.get();
  }
  std::string conf() const { return m_dir / "resolv.conf"; }
  bool Logged(const std::string& text) { return m_log.Contains(text); }
  // For lines whose tail differs from run to run, such as a measured time or an object's address.
  bool LoggedPrefix(const std::string& prefix) {
    for (const auto& r : m_log.records())
      if (r.text.rfind(prefix, 0) == 0) return true;
    return false;
  }

  LogCapture m_log;
  TempDir m_dir;
  FakeLookup m_lookup;
  std::unique_ptr<DNSResolver> m_resolver;
};

TEST_F(DNSResolverTest, ReadsNameServersFromTheFileAndPingsThem) {
  FakePing ping({Ip("127.0.0.1")});
  DNSResolver* r = Make("# local\nnameserver 127.0.0.1\nnameserver 127.0.0.9\nnameserver 127.0.0.10\n", 53);
  r->Init(&ping, nullptr);
  EXPECT_TRUE(r->HasDnsClient());
  // Three servers are listed but two are pinged: the resolver keeps a main and a second server and
  // passes over the rest.
  EXPECT_EQ((std::vector<uint32_t>{Ip("127.0.0.1"), Ip("127.0.0.9")}), ping.pinged());
  // FakePing answers inside the Ping call, so the asynchronous way is usable as soon as Init
  // returns, without Start() or any waiting.
  EXPECT_TRUE(r->IsAsyncUsable());
  EXPECT_TRUE(Logged("INF:Init  g_hDllModule[(nil)], main nameserver[127.0.0.1] resolv nameserver[127.0.0.9].\n"));
  EXPECT_TRUE(LoggedPrefix("DNSResolver::ProcessPingMsg nameserver[127.0.0.1] ping time["));
  EXPECT_EQ(Ip("127.0.0.1"), r->CurrentNameServer(0).ip);
  EXPECT_EQ(Ip("127.0.0.9"), r->CurrentNameServer(1).ip);
}

TEST_F(DNSResolverTest, WithoutNameServerOrWhenSwitchedOffOnlyTheSystemWayIsUsed) {
  struct Case {
    const char* what;
    const char* file;
    std::optional<bool> asyncSwitch;
    bool client;
  } cases[] = {
      {"no name server", "search corva.test\nnameserver ::1\n", std::nullopt, false},
      {"switched off", "nameserver 127.0.0.1\n", false, false},
      {"switched on", "nameserver 127.0.0.1\n", true, true},
      {"switch unset", "nameserver 127.0.0.1\n", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePing ping({Ip("127.0.0.1")});
    FakeConfig config(c.asyncSwitch);
    DNSResolver* r = Make(c.file, 53);
    r->Init(&ping, &config);
    EXPECT_EQ(c.client, r->HasDnsClient());
    EXPECT_EQ(c.client, r->IsAsyncUsable());
    EXPECT_TRUE(r->Start());
    // Start() reports success either way, but with no DNS client there is nothing to run, so
    // IsRunning() stays 0.
    EXPECT_EQ(c.client, r->IsRunning() != 0);
  }
  EXPECT_TRUE(LoggedPrefix("ERR:DNSResolver::InitFailed to init resolver g_hDllModule[(nil)] this[0x"));
}

TEST_F(DNSResolverTest, SystemWayUsesGetaddrinfoAndPassesNumericAddressesThrough) {
  FakeConfig off(false);
  DNSResolver* r = Make("nameserver 127.0.0.1\n", 53, /*fakeLookup=*/false);
  r->Init(nullptr, &off);
  ASSERT_TRUE(r->Start());
  std::vector<DomainAddrItem> names = {Name("localhost", 8000), Name("192.0.2.60", 8001, SERVER_ADDR_UDP)};
  std::vector<ServerAddrInner> out;
  r->ResolvDomainIP(&names, &out, 2000);
  EXPECT_EQ("127.0.0.1:8000/1d 192.0.2.60:8001/2d ", Entries(out));
  // A null name yields 0, while a lookup that fails yields kNoAddress; callers have to tell the
  // two apart.
  EXPECT_EQ(0u, r->ResolveDomainSync(nullptr));
  EXPECT_EQ(Ip("192.0.2.61"), SystemLookupIPv4("192.0.2.61", 1000));
  EXPECT_EQ(kNoAddress, SystemLookupIPv4("", 1000));
}

TEST_F(DNSResolverTest, SystemWayKeepsNamesForFiveMinutes) {
  FakeConfig off(false);
  m_lookup.known = {{"cached.corva.test", Ip("198.51.100.1")}};
  DNSResolver* r = Make("nameserver 127.0.0.1\n", 53);
  r->Init(nullptr, &off);
  // Counted from after Init, so lookups made during set-up do not matter to the differences
  // checked below.
  const int before = m_lookup.calls;
  EXPECT_EQ(Ip("198.51.100.1"), r->ResolveDomainSync("cached.corva.test"));
  EXPECT_EQ(Ip("198.51.100.1"), r->ResolveDomainSync("cached.corva.test"));
  EXPECT_EQ(before + 1, m_lookup.calls);
  EXPECT_TRUE(Logged("Resolve Domain: cached.corva.test,IP: " + std::to_string(Ip("198.51.100.1")) + ".\n"));

  // The clock is moved in microseconds, so this is 300001 ms, one millisecond past the five
  // minutes for which a name is kept.
  platform::AdvanceClockForTest(300001 * 1000LL);
  EXPECT_EQ(Ip("198.51.100.1"), r->ResolveDomainSync("cached.corva.test"));
  EXPECT_EQ(before + 2, m_lookup.calls);

  // Gone from the system: the stale entry is dropped.
  platform::AdvanceClockForTest(300001 * 1000LL);
  m_lookup.known.clear();
  // With the entry expired and the system no longer knowing the name, the old address must not be
  // served as a last resort.
  EXPECT_EQ(kNoAddress, r->ResolveDomainSync("cached.corva.test"));
  EXPECT_TRUE(Logged("Resolve Domain Failed: 4294967295.\n"));
  EXPECT_EQ(kNoAddress, r->ResolveDomainSync("unknown.corva.test"));
}

TEST_F(DNSResolverTest, SystemPassIsBoundedByTheCallersLimit) {
  FakeConfig off(false);
  m_lookup.sleepMs = 10000;
  DNSResolver* r = Make("nameserver 127.0.0.1\n", 53);
  r->Init(nullptr, &off);
  const int before = m_lookup.calls;
  std::vector<DomainAddrItem> names = {Name("s1.corva.test", 1), Name("s2.corva.test", 2), Name("s3.corva.test", 3)};
  std::vector<ServerAddrInner> out;
  const auto start = std::chrono::steady_clock::now();
  r->ResolvDomainIP(&names, &out, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // How many of the three names get a turn within the 200 ms is left open; one at least must have
  // been tried.
  EXPECT_GE(m_lookup.calls - before, 1);
  std::lock_guard<std::mutex> hold(m_lookup.mutex);
  // Looks at the limits recorded since Init, which are the last ones in the list: with four
  // recorded and three calls since then, the loop starts at index 1.
  for (size_t i = m_lookup.limits.size() - size_t(m_lookup.calls - before); i < m_lookup.limits.size(); ++i)
    EXPECT_LE(m_lookup.limits[i], 200u);
}

class DNSResolverDnsmasqTest : public DNSResolverTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dnsmasq.ok()) << "dnsmasq did not start";
    DNSResolver* r = Make("nameserver 127.0.0.1\n", m_dnsmasq.port());
    r->Init(&m_ping, nullptr);
    ASSERT_TRUE(r->IsAsyncUsable());
    ASSERT_TRUE(r->Start());
    // The baseline for showing that names answered by the name server cause no system lookup.
    m_callsAfterInit = m_lookup.calls;
  }

  Dnsmasq m_dnsmasq{{"--host-record=a.corva.test,192.0.2.1,60", "--host-record=mixed.corva.test,192.0.2.2,60"}};
  FakePing m_ping{{Ip("127.0.0.1")}};
  int m_callsAfterInit = 0;
};

TEST_F(DNSResolverDnsmasqTest, ResolvesNamesLocalNamesAndNumericAddresses) {
  std::vector<DomainAddrItem> names = {Name("a.corva.test", 8000), Name("Mixed.Corva.TEST", 8001, SERVER_ADDR_UDP),
                                       Name("LocalHost", 8002), Name("192.0.2.50", 8003)};
  ServerAddrInner numeric;  // an entry the link gave as a number, same address as a name
  numeric.ip = Ip("192.0.2.1");
  numeric.port = 9000;
  numeric.addrType = SERVER_ADDR_TCP;
  std::vector<ServerAddrInner> out = {numeric};
  const auto start = std::chrono::steady_clock::now();
  m_resolver->ResolvDomainIP(&names, &out, 2000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));

  // The entry that was there stays first. It was put in without the domain mark and gains it
  // because a.corva.test resolves to the same address. The local name and the numeric address
  // follow, as they need no query, then the DNS answers. The same address on ports 9000 and 8000
  // remains two entries.
  EXPECT_EQ(
      "192.0.2.1:9000/1d 127.0.0.1:8002/1d 192.0.2.50:8003/1d 192.0.2.1:8000/1d 192.0.2.2:8001/2d ",
      Entries(out));
  // Resolved names are taken out of the caller's list; what is left in it is what failed.
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(m_callsAfterInit, m_lookup.calls);
  EXPECT_TRUE(Logged("DNS Response a.corva.test: 192.0.2.1\n"));
  // Lists just the two names that needed a query, in the caller's letter case.
  EXPECT_TRUE(LoggedPrefix("INF:ResolvDomainIP:  ReqDomains[a.corva.test Mixed.Corva.TEST ] time_use["));

  // Asked again within the TTL: from the client's cache, the same entries once each.
  names = {Name("a.corva.test", 8000)};
  m_resolver->ResolvDomainIP(&names, &out, 2000);
  EXPECT_EQ(5u, out.size());
}

TEST_F(DNSResolverDnsmasqTest, AnsweredNameIsKeptAndTheMissingOneDropped) {
  // The system lookup could answer this name, so its absence from the result proves that the
  // fallback was not used. One answered name is enough to keep the asynchronous way; compare the
  // next test, where no name is answered.
  m_lookup.known = {{"nope.corva.test", Ip("198.51.100.9")}};
  std::vector<DomainAddrItem> names = {Name("a.corva.test", 8000), Name("nope.corva.test", 8001)};
  std::vector<ServerAddrInner> out;
  m_resolver->ResolvDomainIP(&names, &out, 300);
  EXPECT_EQ("192.0.2.1:8000/1d ", Entries(out));
  ASSERT_EQ(1u, names.size());
  EXPECT_EQ("nope.corva.test", names[0].domain);
  EXPECT_TRUE(Logged("ERR: Resolve domain[nope.corva.test,] Failed.\n"));
  EXPECT_EQ(m_callsAfterInit, m_lookup.calls);  // the system way is not tried
  EXPECT_TRUE(m_resolver->IsAsyncUsable());
}

TEST_F(DNSResolverDnsmasqTest, FallsBackToTheSystemWayWhenTheAsyncWayFails) {
  // Known to the fake system lookup but not to dnsmasq, so the asynchronous pass yields nothing at
  // all, and the resolver both falls back for this call and gives up the asynchronous way.
  m_lookup.known = {{"only-system.corva.test", Ip("198.51.100.7")}};
  std::vector<DomainAddrItem> names = {Name("only-system.corva.test", 8000)};
  std::vector<ServerAddrInner> out;
  m_resolver->ResolvDomainIP(&names, &out, 300);
  EXPECT_EQ("198.51.100.7:8000/1d ", Entries(out));
  EXPECT_TRUE(Logged("Try sync DNS parse success!\n"));
  EXPECT_TRUE(Logged("Fall back to synchronize dns parse.\n"));
  EXPECT_FALSE(m_resolver->IsAsyncUsable());

  // From now on names go to the system way only, at once.
  const int before = m_lookup.calls;
  names = {Name("a.corva.test", 8000)};
  out.clear();
  const auto start = std::chrono::steady_clock::now();
  // dnsmasq could answer this name, so an empty result with one more system lookup shows that it
  // was not asked. The time limit of 500 ms, against the 2000 ms allowed, shows that no wait for
  // it came first either.
  m_resolver->ResolvDomainIP(&names, &out, 2000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_TRUE(out.empty());  // dnsmasq's record is not known to the system
  EXPECT_EQ(before + 1, m_lookup.calls);
}

TEST_F(DNSResolverDnsmasqTest, NameServerChangesAreNoticed) {
  WriteFile(conf(), "nameserver 127.0.0.5\n");
  // Just over five seconds, in microseconds. The running resolver looks at the file again after
  // such a step; the steps further down rely on the same interval.
  platform::AdvanceClockForTest(5001 * 1000LL);
  ASSERT_TRUE(WaitFor([&] { return Logged("Name server has changed.\n"); }));
  EXPECT_EQ(Ip("127.0.0.5"), m_resolver->CurrentNameServer(0).ip);
  EXPECT_EQ(Ip("127.0.0.5"), m_ping.pinged().back());

  // An unreadable file: the system way from now on...
  unlink(conf().c_str());
  platform::AdvanceClockForTest(5001 * 1000LL);
  ASSERT_TRUE(WaitFor([&] { return Logged("Get dns server address failed.\n"); }));
  EXPECT_TRUE(Logged("Fall back to synchronize dns parse.\n"));
  EXPECT_FALSE(m_resolver->IsAsyncUsable());

  // ...until the file names a server that answers again.
  WriteFile(conf(), "nameserver 127.0.0.1\n");
  platform::AdvanceClockForTest(5001 * 1000LL);
  ASSERT_TRUE(WaitFor([&] { return m_resolver->IsAsyncUsable(); }));
  std::vector<DomainAddrItem> names = {Name("a.corva.test", 8000)};
  std::vector<ServerAddrInner> out;
  m_resolver->ResolvDomainIP(&names, &out, 2000);
  EXPECT_EQ("192.0.2.1:8000/1d ", Entries(out));
}

TEST_F(DNSResolverTest, SilentNameServersAreSettledAfterOneSecond) {
  struct Case {
    const char* what;
    std::set<uint32_t> answering;
    const char* file;
    bool usable;
    const char* mainAfter;
  } cases[] = {
      {"both silent", {}, "nameserver 127.0.0.1\nnameserver 127.0.0.3\n", false, "127.0.0.1"},
      {"only server silent", {}, "nameserver 127.0.0.1\n", false, "127.0.0.1"},
      {"main answers", {Ip("127.0.0.1")}, "nameserver 127.0.0.1\nnameserver 127.0.0.3\n", true, "127.0.0.1"},
      {"second answers", {Ip("127.0.0.3")}, "nameserver 127.0.0.1\nnameserver 127.0.0.3\n", true, "127.0.0.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A capture of its own for each case, so the wait below cannot be satisfied by the time-out
    // line of an earlier one.
    LogCapture log;
    FakePing ping(c.answering);
    DNSResolver* r = Make(c.file, 53);
    r->Init(&ping, nullptr);
    ASSERT_TRUE(r->Start());
    platform::AdvanceClockForTest(1001 * 1000LL);
    // The line is expected in every case, even when the main server has answered: the check falls
    // due one second after the pings and settles the state then. If just the second server
    // answered, it takes the main place; if none did, the main server stays but is not used.
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Ping dns nameserver timeout.\n"); }));
    EXPECT_EQ(c.usable, r->IsAsyncUsable());
    EXPECT_EQ(Ip(c.mainAfter), r->CurrentNameServer(0).ip);
    // Ends the started resolver while the ping and the log capture of this case are still in
    // scope.
    m_resolver.reset();
  }
}

// A scripted pair of name servers at 127.0.0.1 and 127.0.0.3 (same port).
class DNSResolverRetryTest : public DNSResolverTest {
 protected:
  UdpPeer m_main;
  // Takes its port from m_main, which therefore has to be declared first: members are initialised
  // in the order of declaration. One port number serves both servers.
  UdpPeer m_second{"127.0.0.3", m_main.port()};
};

TEST_F(DNSResolverRetryTest, RetriesTheMainServerThenAsksTheSecond) {
  ASSERT_TRUE(m_main.ok() && m_second.ok());
  FakePing ping({Ip("127.0.0.1"), Ip("127.0.0.3")});
  DNSResolver* r = Make("nameserver 127.0.0.1\nnameserver 127.0.0.3\n", m_main.port());
  r->Init(&ping, nullptr);
  ASSERT_TRUE(r->Start());

  std::atomic<int> mainQueries{0};
  // Counts the main server's queries without answering them, and answers the first one that
  // reaches the second server. Up to 40 rounds of two 25 ms waits make about two seconds, the same
  // as the caller's limit, so the thread ends even if the second server is not asked.
  std::thread server([&] {
    for (int i = 0; i < 40; ++i) {
      if (!m_main.Recv(25).empty()) ++mainQueries;
      sockaddr_in asker{};
      QueryView q;
      if (ReadQuery(m_second.Recv(25, &asker), &q)) {
        m_second.SendTo(DnsReply(q).A("192.0.2.20").bytes(), asker);
        return;
      }
    }
  });
  std::vector<DomainAddrItem> names = {Name("www.corva.test", 443)};
  std::vector<ServerAddrInner> out;
  r->ResolvDomainIP(&names, &out, 2000);
  server.join();
  EXPECT_EQ("192.0.2.20:443/1d ", Entries(out));
  // The first query and three retries. The count is read after the join, when the server thread
  // can no longer add to it.
  EXPECT_EQ(4, mainQueries.load());
}

TEST_F(DNSResolverRetryTest, ConcurrentCallersShareOneQuery) {
  ASSERT_TRUE(m_main.ok());
  // No retry falls due however slowly the test runs: the window below sees only what
  // the second caller would send.
  platform::FreezeClockForTest();
  FakePing ping({Ip("127.0.0.1")});
  DNSResolver* r = Make("nameserver 127.0.0.1\n", m_main.port());
  r->Init(&ping, nullptr);
  ASSERT_TRUE(r->Start());

  std::vector<ServerAddrInner> outs[2];
  // The names differ in letter case and the ports differ. Both callers must share one query, yet
  // each gets the address with its own port.
  std::vector<DomainAddrItem> names[2] = {{Name("shared.corva.test", 1)}, {Name("SHARED.corva.test", 2)}};
  std::thread first([&] { r->ResolvDomainIP(&names[0], &outs[0], 2000); });
  sockaddr_in asker{};
  QueryView q;
  // Receiving the first query here makes sure that it is under way before the second caller
  // starts; otherwise there might be nothing to share yet.
  ASSERT_TRUE(ReadQuery(m_main.Recv(1000, &asker), &q));
  std::thread second([&] { r->ResolvDomainIP(&names[1], &outs[1], 2000); });
  // The second caller asks nothing of its own before the first query is retried.
  EXPECT_TRUE(m_main.Recv(50).empty());
  m_main.SendTo(DnsReply(q).A("192.0.2.30").bytes(), asker);
  first.join();
  second.join();
  EXPECT_EQ("192.0.2.30:1/1d ", Entries(outs[0]));
  EXPECT_EQ("192.0.2.30:2/1d ", Entries(outs[1]));
}

}  // namespace
